# A close request (SIGTERM, which SDL turns into a quit) ends the show through the normal shutdown:
# the window is closed first, then the credits box (asked for by the later key showcredits=true)
# and the frame-rate box appear in turn, and the run ends with status 0 once both are dismissed.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
start_xvfb

launch "$BUILD_DIR" fullscreen=false credits=false showcredits=true showfps=true
wait_window 15 || fail "rulo_p ended before showing its window"
sleep 0.5
known=$(all_window_ids)
kill -TERM "$APP_PID"

heights=()
for box in credits frame-rate; do
    wait_box 10 "$known"
    [[ -z $(show_window) ]] || fail "the show's window is still open while the $box box is up"
    [[ $BOX_NAME == '(has no name):'* ]] || fail "the $box box has a caption: $BOX_NAME"
    heights+=("${BOX_SIZE#*x}")
    press_until_gone 10 "$BOX" Return
done
# The credits text has some twenty lines, the frame rate one: the tall box must come first.
((heights[0] > heights[1])) || fail "box heights ${heights[*]}: the credits box did not come first"
wait_exit 10
((APP_STATUS == 0)) || fail "closing ended the run with status $APP_STATUS, expected 0"
grep -qi 'failed\|error' "$ERR" && fail "unexpected errors on stderr"

echo "PASS: close request -> shutdown, credits box, frame-rate box, status 0"
