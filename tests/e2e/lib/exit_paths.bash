# Shared by the exit-path scripts (exit_*.sh), on top of common.bash: launching with a chosen
# environment, closing the window as a window manager would, and the checks every way out of the
# program must pass (status, no sanitizer report, no crash, bounded time).

# launch_env DIR "VAR=VALUE ..." ARGS...: like launch, with extra environment words.
launch_env() {
    local dir=$1 extra=$2
    shift 2
    : >"$OUT"
    : >"$ERR"
    # shellcheck disable=SC2086
    (cd "$dir" && exec env SDL_AUDIODRIVER=dummy $extra "$EXE" "$@") >"$OUT" 2>"$ERR" &
    APP_PID=$!
}

# close_window ID: sends WM_DELETE_WINDOW, the message a window manager's close button sends
# (xdotool can only destroy or kill a window).
close_window() {
    /usr/bin/python3 - "$1" <<'PY' || fail "could not send WM_DELETE_WINDOW to $1"
import ctypes, sys

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1], 0)
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = window
event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.client.l[1] = 0  # CurrentTime
ok = x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
sys.exit(0 if ok else 1)
PY
}

# try_case FUNCTION ARGS...: runs one case of a script in a subshell, and once more when
# LeakSanitizer's own check crashed at exit ("Tracer caught signal"): it stops every thread from
# a thread of its own, which now and then faults while the driver's threads run, with no leak
# found and no fault of the run. Any other failure ends the script.
try_case() {
    ("$@") && return 0
    grep -q 'Tracer caught signal' "$ERR" 2>/dev/null || exit 1
    echo "note: LeakSanitizer's check crashed at exit (not a leak report); the case runs again: $*"
    ("$@") || exit 1
}

# A sanitizer build writes its reports to stderr; a plain build writes nothing of the kind.
expect_no_sanitizer_report() {
    if grep -qE 'ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer' "$ERR"; then
        fail "sanitizer report after $1"
    fi
}

# expect_status CODE WHAT: the status of the run that wait_exit collected.
expect_status() {
    ((APP_STATUS == $1)) || fail "$2 ended with status $APP_STATUS, expected $1"
    expect_no_sanitizer_report "$2"
}

# find_error_box: sets BOX and BOX_NAME to a message box shown now, if any: a viewable top-level
# window not named as the show's window. Judged by name, not by id: the show's window may vanish
# between two looks, and X may give a box the id a window of a closed connection had.
# The name is read again once the window is seen viewable: a listing can catch the show's window
# just made, before its title is set, and the title is always set before the window is mapped.
find_error_box() {
    local id name
    while IFS='|' read -r id name _; do
        [[ -z $name || $name == *"$TITLE"* ]] && continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        name=$(top_windows | grep "^$id|" | cut -d'|' -f2)
        [[ -z $name || $name == *"$TITLE"* ]] && continue
        BOX=$id
        BOX_NAME=$name
        return 0
    done < <(top_windows)
    return 1
}

# wait_error_box SECONDS: find_error_box, waiting for the box.
wait_error_box() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        find_error_box && return 0
        kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended without showing a message box"
        sleep 0.1
    done
    fail "no message box within $1 s"
}

# expect_generic_box WHAT: the catch-all error box (text "Diver", no caption) appears; once it is
# dismissed the run must end with status 254 (-2).
# Under the box the show's window is gone and the desktop has its mode back.
expect_generic_box() {
    wait_error_box 30
    [[ $BOX_NAME == '(has no name):'* ]] || fail "$1: the error box has a caption ($BOX_NAME), expected none"
    [[ -z $(show_window) ]] || fail "$1: the show's window is still up under the error box"
    expect_desktop_mode "$1, under the error box"
    press_until_gone 10 "$BOX" Return
    wait_exit 15
    expect_status 254 "$1"
}

# Part times are counted from the window's first appearance, which follows the parts' build.
wait_show() {
    wait_window "$1" || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }
}

# ---- Full screen: every way out must give the desktop its display mode back ----
# Xvfb offers only its own mode; add_show_mode makes a second one, which the show switches to with
# FULLSCREEN. A mode left behind stays on the server after the process is gone, so it can be
# checked after the exit as well as under a box the program still shows.
DESKTOP_MODE=1280x1024
SHOW_MODE=800x600
FULLSCREEN="fullscreen=true xres=800 yres=600"

RANDR=$(dirname "${BASH_SOURCE[0]}")/randr.py

display_mode() { /usr/bin/python3 "$RANDR" current; }

add_show_mode() {
    /usr/bin/python3 "$RANDR" add "$SHOW_MODE" || fail "could not add the mode $SHOW_MODE"
    [[ $(display_mode) == "$DESKTOP_MODE" ]] || fail "the server does not start at $DESKTOP_MODE: $(display_mode)"
}

# expect_show_mode WHAT: the running show has switched the display; without it the later check
# would prove nothing.
expect_show_mode() {
    local i
    for i in $(seq 50); do
        [[ $(display_mode) == "$SHOW_MODE" ]] && return 0
        sleep 0.1
    done
    fail "$1: the display did not switch to $SHOW_MODE in full screen (it shows $(display_mode))"
}

# expect_desktop_mode WHAT: the desktop's mode is back.
expect_desktop_mode() {
    local mode
    mode=$(display_mode)
    [[ $mode == "$DESKTOP_MODE" ]] || fail "$1: the display was left at $mode, the desktop had $DESKTOP_MODE"
}
