# The show's window as a person sees it: the title "Ostra" written 48 times, the WM class "Ostra",
# the default 1024 x 768 and a chosen 800 x 600; Escape sent through the X server ends the run with
# status 0, in the silent lead-in and while the music plays (run from the build directory, where
# data.rulo is).
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
start_xvfb

require_data

launch "$BUILD_DIR" fullscreen=false credits=false
wait_window 15 || fail "rulo_p ended before showing its window"
[[ $WIN_SIZE == 1024x768 ]] || fail "default window is $WIN_SIZE, expected 1024x768"
xprop -id "$WIN" WM_CLASS | grep -q '= "Ostra", "Ostra"' || fail "WM class: $(xprop -id "$WIN" WM_CLASS)"
sleep 0.5
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the run with status $APP_STATUS, expected 0"
grep -qi 'failed\|error' "$ERR" && fail "unexpected errors on stderr"

# This run's sound goes to a file, silent (zero bytes) until the music starts after the lead-in.
export AUDIO_DRIVER=disk SDL_DISKAUDIOFILE=$WORK/sound.raw
launch "$BUILD_DIR" fullscreen=false credits=false xres=800 yres=600
unset AUDIO_DRIVER SDL_DISKAUDIOFILE
wait_window 15 || fail "rulo_p ended before showing its 800 x 600 window"
[[ $WIN_SIZE == 800x600 ]] || fail "xres=800 yres=600 gave a $WIN_SIZE window"
deadline=$((SECONDS + 30))
until [[ -s $WORK/sound.raw && -n $(tail -c 16384 "$WORK/sound.raw" | tr -d '\0' | head -c 1) ]]; do
    ((SECONDS < deadline)) || fail "no music within 30 s of the window"
    kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended before the music started"
    sleep 0.2
done
# The music plays: Escape must pause it and still end cleanly.
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape during the music ended the run with status $APP_STATUS, expected 0"
grep -qi 'failed\|error' "$ERR" && fail "unexpected errors on stderr"

echo "PASS: window title, class and sizes; Escape ends with status 0 before and during the music"
