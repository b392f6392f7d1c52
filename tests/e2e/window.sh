# The show's window as a person sees it: the title "Ostra" written 48 times, the WM class "Ostra",
# the default 1024 x 768 and a chosen 800 x 600; Escape sent through the X server ends the run with
# status 0 (run from the build directory, where data.rulo is).
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
start_xvfb

[[ -f $BUILD_DIR/data.rulo ]] || fail "$BUILD_DIR/data.rulo is missing (the data target builds it)"

launch "$BUILD_DIR" fullscreen=false credits=false
wait_window 15 || fail "rulo_p ended before showing its window"
[[ $WIN_SIZE == 1024x768 ]] || fail "default window is $WIN_SIZE, expected 1024x768"
xprop -id "$WIN" WM_CLASS | grep -q '= "Ostra", "Ostra"' || fail "WM class: $(xprop -id "$WIN" WM_CLASS)"
sleep 0.5
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the run with status $APP_STATUS, expected 0"
grep -qi 'failed\|error' "$ERR" && fail "unexpected errors on stderr"

launch "$BUILD_DIR" fullscreen=false credits=false xres=800 yres=600
wait_window 15 || fail "rulo_p ended before showing its 800 x 600 window"
[[ $WIN_SIZE == 800x600 ]] || fail "xres=800 yres=600 gave a $WIN_SIZE window"
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the 800 x 600 run with status $APP_STATUS, expected 0"

echo "PASS: window title, class and sizes; Escape ends with status 0"
