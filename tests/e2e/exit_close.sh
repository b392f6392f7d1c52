# Closing the window (WM_DELETE_WINDOW, as a window manager's close button sends it), SIGINT and
# SIGTERM all end the show the same way: the frame loop stops at its next check, the window
# closes, the credits box (on by default) follows, and once it is dismissed the run ends with
# status 0. Each way is tried several times, in the lead-in and in the clouds part (music playing),
# and with the boxes off, where the run must end by itself at once.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/exit_paths.bash"
start_xvfb

request_end() {  # request_end HOW
    case $1 in
        close) close_window "$WIN" ;;
        INT | TERM) kill -"$1" "$APP_PID" ;;
    esac
}

# end_with_credits HOW SECONDS: the credits box must come after the window has gone.
end_with_credits() {
    launch "$BUILD_DIR" fullscreen=false xres=640 yres=480
    wait_show 30
    sleep "$2"
    local known
    known=$(all_window_ids)
    request_end "$1"
    wait_box 20 "$known"
    [[ -z $(show_window) ]] || fail "$1 at $2 s: the show's window is still open under the credits box"
    [[ $BOX_NAME == '(has no name):'* ]] || fail "$1 at $2 s: the credits box has a caption: $BOX_NAME"
    sleep 0.3
    xdotool key --window "$BOX" Return 2>/dev/null
    wait_exit 15
    expect_status 0 "$1 at $2 s"
    grep -qi 'failed\|error' "$ERR" && fail "$1 at $2 s: errors on stderr"
    echo "ok: $1 at $2 s -> window closed, credits box, status 0"
}

# end_quietly HOW SECONDS: with both boxes off nothing waits for the user.
end_quietly() {
    launch "$BUILD_DIR" fullscreen=false credits=false xres=320 yres=240
    wait_show 30
    sleep "$2"
    request_end "$1"
    wait_exit 15
    expect_status 0 "$1 at $2 s (no boxes)"
    grep -qi 'failed\|error' "$ERR" && fail "$1 at $2 s (no boxes): errors on stderr"
    echo "ok: $1 at $2 s, no boxes -> status 0"
}

for how in close INT TERM; do
    end_with_credits "$how" 1
    end_with_credits "$how" 8
done
for how in close INT TERM; do
    for at in 0 0.7 2.5 7; do end_quietly "$how" "$at"; done
done

echo "PASS: window close, SIGINT and SIGTERM -> normal shutdown, credits box, status 0"
