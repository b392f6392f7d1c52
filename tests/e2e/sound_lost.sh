# The sound server going away under a playing show, and coming back: the loss is said once on stderr
# and the show plays on by its own clock; once the server is back the music is taken up again where
# the pictures are (the next part switch hears it in step, not seconds behind), and Escape still
# ends the run with 0. The server is the case's own PulseAudio, killed as a crash would.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
require_data
command -v pulseaudio >/dev/null || fail "no pulseaudio: scripts/setup --pulse installs it"
start_xvfb
start_pulse

# 11 s before the switch to the tiles, with the sync report; the server is killed once the music
# plays into it.
export AUDIO_DRIVER=pulseaudio
launch "$BUILD_DIR" fullscreen=false credits=false xres=320 yres=240 start=125000 syncreport=true
wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }
deadline=$((SECONDS + 30))
until [[ -n $(pactl list short sink-inputs 2>/dev/null) ]]; do
    ((SECONDS < deadline)) || fail "the show's music never reached the server"
    kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended before its music started"
    sleep 0.2
done
sleep 1
kill -KILL "$PULSE_PID"
wait "$PULSE_PID" 2>/dev/null
PULSE_PID=
wait_said 10 '^rulo_p: the sound output \(pulseaudio\) was lost' "the sound lost"
echo "ok: the loss is said: $(grep 'was lost' "$ERR")"
sleep 2
kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p did not play on without its sound"

start_pulse
wait_said 15 '^rulo_p: the sound output \(pulseaudio\) is back' "the sound taken up again once the server is back"
echo "ok: the sound is taken up again"
[[ -n $(pactl list short sink-inputs 2>/dev/null) ]] || fail "no stream of the show on the new server"
(($(grep -c 'was lost' "$ERR") == 1)) || fail "the loss was said more than once"

# The tiles begin at show time 136.373 s: the switch's line must find the music where the pictures are.
wait_said 30 '^sync: part 4 of 5' "the sync line of the switch to part 4"
line=$(grep '^sync: part 4 of 5' "$ERR")
[[ $line =~ difference\ ([+-][0-9]+)\ ms ]] || fail "the switch was not heard: $line"
difference=${BASH_REMATCH[1]#[+-]}
# Seconds of music were missed; without being moved on the music would be that far behind.
((10#$difference < 200)) || fail "after the sound came back the music is ${BASH_REMATCH[1]} ms off the pictures: $line"
echo "ok: the switch after the return hears the music in step: $line"

xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 15
((APP_STATUS == 0)) || fail "Escape after the sound's return ended with status $APP_STATUS"
echo "PASS: the sound lost is said, the show plays on, and the sound is taken up again in step"
