# An empty command line: the show first asks "Fullscreen?" (a box before any window); answering No
# gives a 1024 x 768 window; at the end the credits box is on by default and the frame-rate box
# is off, so closing needs exactly one box dismissed before the run ends with status 0.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
start_xvfb

launch "$BUILD_DIR"
wait_box 15 ""
[[ -z $(show_window) ]] || fail "the show's window opened before the fullscreen question was answered"
press_until_gone 10 "$BOX" Escape  # the box's No
wait_window 15 || fail "rulo_p ended before showing its window"
[[ $WIN_SIZE == 1024x768 ]] || fail "answering No gave a $WIN_SIZE window, expected 1024x768 windowed"

sleep 0.5
known=$(all_window_ids)
kill -TERM "$APP_PID"
wait_box 10 "$known"
press_until_gone 10 "$BOX" Return
wait_exit 5  # a frame-rate box (off by default) would keep it running
((APP_STATUS == 0)) || fail "closing ended the run with status $APP_STATUS, expected 0"

echo "PASS: empty command line -> fullscreen question, 1024 x 768, credits box only, status 0"
