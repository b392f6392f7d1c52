# The display going away under a playing show (a crashed X server, a closed remote session): the
# program says so on stderr and ends by itself with a failure status within seconds, its music with
# it, rather than waiting on the dead connection for ever. Under a capture, what was captured is
# finished first: every frame read back is written whole, audio.wav's header is true to its data.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/capture_files.bash"
check_tool capture_check

# lose_display: kills the test's own X server as a crash would.
lose_display() {
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    LOST_AT=$SECONDS
}

start_xvfb
launch "$BUILD_DIR" fullscreen=false credits=false xres=320 yres=240
wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }
sleep 2
lose_display
wait_said 5 '^rulo_p: the display :[0-9]+ was lost: ' "the display lost"
said=$((SECONDS - LOST_AT))
# The process is gone once its last thread is: Mesa's shader-cache thread runs at the lowest
# priority and, on a busy machine, takes a moment to be scheduled to its end.
wait_exit 10
((APP_STATUS == 254)) || fail "the run ended with status $APP_STATUS after its display was lost, expected 254"
echo "ok: the display lost under a playing show -> said after ${said} s, status 254 after $((SECONDS - LOST_AT)) s: $(grep 'was lost' "$ERR")"

# ---- Under a capture ----
start_xvfb
launch "$BUILD_DIR" capture="$WORK/frames" capturefps=10 xres=160 yres=120
wait_written "$WORK/frames" 30
lose_display
wait_exit 20
((APP_STATUS == 254)) || fail "the capture ended with status $APP_STATUS after its display was lost, expected 254"
grep -q '^capture: cut short at frame [0-9]* (the display :[0-9]* was lost: ' "$ERR" ||
    fail "the capture does not say it was cut short by the lost display"
frames=$(pngs_whole "$WORK/frames")
written=$(summary_written)
((frames == written)) || fail "$frames frames on the disk, the summary says $written"
sound=$(wav_true "$WORK/frames/audio.wav")
echo "ok: the display lost under a capture -> status 254 after $((SECONDS - LOST_AT)) s, $frames frames whole, audio.wav true to its $sound sample frames"

echo "PASS: a lost display ends the run with its reason, and a capture keeps what it captured"
