# Escape ends the show at once from every part: the music stops, the process exits with status 0,
# and neither the credits box (on by default here) nor the frame-rate box is shown. Tried several
# times at different moments, in the lead-in (0 to 6 s) and in the clouds part with the music
# playing (from 6 s); the later parts are reached on the stepped clock of a capture run, where the
# frames come faster than real time and the progress lines on stderr name the part. In full screen
# (a mode of its own) the desktop's mode must be back once the process is gone.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/exit_paths.bash"
start_xvfb
add_show_mode

escape_at() {  # escape_at SECONDS WHAT [full]
    local full=${3:-}
    local size="fullscreen=false xres=640 yres=480"
    [[ -n $full ]] && size=$FULLSCREEN
    # shellcheck disable=SC2086
    launch "$BUILD_DIR" $size showfps=true
    wait_show 30
    [[ -n $full ]] && expect_show_mode "Escape $2"
    sleep "$1"
    kill -0 "$APP_PID" 2>/dev/null || { wait_exit 1; fail "$2: the show ended before Escape (status $APP_STATUS)"; }
    xdotool key --window "$WIN" Escape 2>/dev/null
    wait_exit 10  # a credits or frame-rate box would keep it running past this
    expect_status 0 "Escape $2"
    [[ -z $(show_window) ]] || fail "the window is still shown after Escape $2"
    expect_desktop_mode "Escape $2"
    grep -qi 'failed\|error' "$ERR" && fail "errors on stderr after Escape $2"
    echo "ok: Escape $2"
}

# escape_in_part N: a capture (stepped clock, two frames a second written) run in short bursts
# (SIGSTOP / SIGCONT) until the progress line says part N has begun; Escape is then sent while the
# program is stopped, so however fast the frames come it lands in part N. The run must end inside
# part N: the capture's closing summary (which the quit path prints too) gives the show time reached.
part_ends_ms=(0 6000 97485 136373 255833 267833)
escape_in_part() {  # escape_in_part N [full]
    local part=$1 full=${2:-} i started=
    local size="xres=320 yres=240"
    [[ -n $full ]] && size=$FULLSCREEN
    # shellcheck disable=SC2086
    launch "$BUILD_DIR" capture="$WORK/cap$part" capturefps=2 $size showfps=true
    wait_show 30
    [[ -n $full ]] && expect_show_mode "Escape in part $part"
    for i in $(seq 40000); do
        kill -STOP "$APP_PID" 2>/dev/null || break
        if grep -q "^capture: frame [0-9]*, show time [^,]*, part $part of 5" "$ERR"; then
            started=yes
            break
        fi
        kill -CONT "$APP_PID"
        sleep 0.01
    done
    [[ -n $started ]] || { kill -CONT "$APP_PID" 2>/dev/null; wait_exit 5; fail "part $part never began (status $APP_STATUS)"; }
    xdotool key --window "$WIN" Escape 2>/dev/null
    kill -CONT "$APP_PID"
    wait_exit 20
    expect_status 0 "Escape in part $part"
    grep -q "part $((part + 1)) of 5" "$ERR" && fail "Escape came too late: part $((part + 1)) had begun"
    local reached
    reached=$(sed -n 's/^capture: [0-9]* frames in \([0-9]*\)\.\([0-9]*\) s of show time.*/\1\2/p' "$ERR")
    [[ -n $reached ]] || fail "no capture summary after Escape in part $part"
    ((10#$reached < part_ends_ms[part])) || fail "the run reached $reached ms, past the end of part $part"
    grep -qi 'failed\|error' "$ERR" && fail "errors on stderr after Escape in part $part"
    expect_desktop_mode "Escape in part $part"
    echo "ok: Escape in part $part${full:+ (full screen)}, at $((10#$reached)) ms of show time"
}

for at in 0.3 2 4.5; do try_case escape_at "$at" "in the lead-in at ${at} s"; done
for at in 7.5 11; do try_case escape_at "$at" "in the clouds part at ${at} s"; done
try_case escape_at 1 "in full screen in the lead-in at 1 s" full
try_case escape_at 8 "in full screen in the clouds part at 8 s" full
for part in 3 4; do try_case escape_in_part "$part"; done
try_case escape_in_part 5 full

echo "PASS: Escape in each part -> status 0 at once, no boxes, the desktop's mode back"
