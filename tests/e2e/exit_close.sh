# Closing the window (WM_DELETE_WINDOW, as a window manager's close button sends it), SIGINT and
# SIGTERM all end the show the same way: the frame loop stops at its next check, the window
# closes, the credits box (on by default) follows, and once it is dismissed the run ends with
# status 0. Each way is tried several times, in the lead-in and in the clouds part (music playing),
# and with the boxes off, where the run must end by itself at once. In full screen (a mode of its
# own) the desktop's mode is back before the credits box and after the exit, here and at the end
# of the show (reached fast on the stepped clock of a capture run).
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/exit_paths.bash"
start_xvfb
add_show_mode

request_end() {  # request_end HOW
    case $1 in
        close) close_window "$WIN" ;;
        INT | TERM) kill -"$1" "$APP_PID" ;;
    esac
}

# end_with_credits HOW SECONDS [full]: the credits box must come after the window has gone.
end_with_credits() {
    local full=${3:-}
    local size="fullscreen=false xres=640 yres=480"
    [[ -n $full ]] && size=$FULLSCREEN
    # shellcheck disable=SC2086
    launch "$BUILD_DIR" $size
    wait_show 30
    [[ -n $full ]] && expect_show_mode "$1 at $2 s"
    sleep "$2"
    local known
    known=$(all_window_ids)
    request_end "$1"
    wait_box 20 "$known"
    [[ -z $(show_window) ]] || fail "$1 at $2 s: the show's window is still open under the credits box"
    [[ $BOX_NAME == '(has no name):'* ]] || fail "$1 at $2 s: the credits box has a caption: $BOX_NAME"
    expect_desktop_mode "$1 at $2 s, under the credits box"
    press_until_gone 10 "$BOX" Return
    wait_exit 15
    expect_status 0 "$1 at $2 s"
    grep -qi 'failed\|error' "$ERR" && fail "$1 at $2 s: errors on stderr"
    expect_desktop_mode "$1 at $2 s"
    echo "ok: $1 at $2 s${full:+ in full screen} -> window closed, credits box, status 0"
}

# end_quietly HOW SECONDS [full]: with both boxes off nothing waits for the user.
end_quietly() {
    local full=${3:-}
    local size="fullscreen=false xres=320 yres=240"
    [[ -n $full ]] && size=$FULLSCREEN
    # shellcheck disable=SC2086
    launch "$BUILD_DIR" $size credits=false
    wait_show 30
    [[ -n $full ]] && expect_show_mode "$1 at $2 s (no boxes)"
    sleep "$2"
    request_end "$1"
    wait_exit 15
    expect_status 0 "$1 at $2 s (no boxes)"
    grep -qi 'failed\|error' "$ERR" && fail "$1 at $2 s (no boxes): errors on stderr"
    expect_desktop_mode "$1 at $2 s (no boxes)"
    echo "ok: $1 at $2 s${full:+ in full screen}, no boxes -> status 0"
}

# The natural end, in full screen: a capture on the stepped clock plays the whole show in a short
# while (a frame a second of show time written) and ends with no box.
end_of_show() {
    # shellcheck disable=SC2086
    launch "$BUILD_DIR" capture="$WORK/end" capturefps=1 $FULLSCREEN
    wait_show 30
    expect_show_mode "the end of the show"
    wait_exit 300
    expect_status 0 "the end of the show"
    local reached
    reached=$(sed -n 's/^capture: [0-9]* frames in \([0-9]*\)\.\([0-9]*\) s of show time.*/\1\2/p' "$ERR")
    [[ -n $reached ]] && ((10#$reached >= 267833)) || fail "the show did not play to its end: $(tail -n 3 "$ERR")"
    expect_desktop_mode "the end of the show"
    echo "ok: the end of the show in full screen -> status 0, the desktop's mode back"
}

for how in close INT TERM; do
    try_case end_with_credits "$how" 1
    try_case end_with_credits "$how" 8
    try_case end_with_credits "$how" 2 full
done
for how in close INT TERM; do
    for at in 0 0.7 2.5 7; do try_case end_quietly "$how" "$at"; done
    try_case end_quietly "$how" 1.5 full
done
try_case end_of_show

echo "PASS: window close, SIGINT, SIGTERM and the end -> normal shutdown, credits box, status 0, desktop mode back"
