# Shared by the Windows cases, on top of the end-to-end scripts' common.bash (a private X server,
# finding windows and boxes, bounded waits, a private PulseAudio server): a fresh Wine prefix for
# each case, and launching rulo_p.exe under Wine.
#   Arguments of every case: rulo_p.exe (data.rulo beside it), the Linux build folder (its check
#   programs), and the folder for the prefixes.
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib/exit_paths.bash"
WINE=${WINE:-/usr/lib/wine/wine64}
[[ -x $WINE ]] || fail "no $WINE: scripts/setup --windows installs wine64"
EXE_DIR=$(dirname "$EXE")
PREFIXES=$(realpath "$3")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine_cleanup() {
    [[ -n ${WINEPREFIX:-} ]] && WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
    cleanup
}
trap wine_cleanup EXIT

# new_prefix NAME: a fresh prefix under the prefixes' folder, booted (about 5 s), for one case.
new_prefix() {
    [[ -n ${WINEPREFIX:-} ]] && /usr/lib/wine/wineserver -k 2>/dev/null
    export WINEPREFIX=$PREFIXES/$1
    rm -rf "$WINEPREFIX"
    mkdir -p "$PREFIXES"
    "$WINE" wineboot -i >"$WORK/wineboot.log" 2>&1 || fail "wineboot failed in $WINEPREFIX: $(tail -n 5 "$WORK/wineboot.log")"
    /usr/lib/wine/wineserver -w
}

# Wine's own registry: reg_add KEY VALUE DATA.
reg_add() { "$WINE" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1 || fail "reg add $1 $2 failed"; }

# launch DIR ARGS...: runs rulo_p.exe under Wine with DIR as its current folder, in the background;
# its stdout and stderr reach the files as a console's would.
launch() {
    local dir=$1
    shift
    : >"$OUT"
    : >"$ERR"
    (cd "$dir" && exec "$WINE" "$EXE" "$@") >"$OUT" 2>"$ERR" &
    APP_PID=$!
}

# wait_named_box SECONDS NAME: sets BOX to the viewable window titled NAME (a message box).
wait_named_box() {
    local deadline=$((SECONDS + $1)) id
    while ((SECONDS < deadline)); do
        for id in $(top_windows | grep -F "|\"$2\": " | cut -d'|' -f1); do
            if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                BOX=$id
                return 0
            fi
        done
        kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p.exe ended without showing the box '$2'"
        sleep 0.2
    done
    fail "no box titled '$2' within $1 s"
}

# find_error_box, as the Linux cases have it, less Wine's own: a 1 x 1 window Wine keeps mapped, and
# its virtual desktop. A box with an empty caption has no name here.
find_error_box() {
    local id name size
    while IFS='|' read -r id name size; do
        [[ $name == *"$TITLE"* || $name == *'Wine desktop'* || $size == 1x1 ]] && continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        BOX=$id
        BOX_NAME=$name
        return 0
    done < <(top_windows)
    return 1
}

# ---- Wine's virtual desktop, where full screen can switch the mode ----
# use_desktop: this prefix's programs run in a virtual desktop of 1024 x 768. The desktop is chosen
# when the prefix's first program starts: every program of the prefix must have ended.
use_desktop() {
    reg_add 'HKCU\Software\Wine\Explorer' Desktop Default
    reg_add 'HKCU\Software\Wine\Explorer\Desktops' Default 1024x768
    /usr/lib/wine/wineserver -w
}
# The desktop is one X window, the size of its mode; the program's windows and boxes are inside it.
desktop_size() { top_windows | grep -F 'Wine desktop' | cut -d'|' -f3 | head -n 1; }
desktop_window() { top_windows | grep -F 'Wine desktop' | cut -d'|' -f1 | head -n 1; }
wait_desktop() {  # wait_desktop SIZE WHAT
    local i
    for i in $(seq 100); do
        [[ $(desktop_size) == "$1" ]] && return 0
        sleep 0.2
    done
    top_windows >&2
    fail "$2: Wine's desktop is $(desktop_size), expected $1"
}
# press_in_window ID KEY: a click in the middle of window ID gives it the keyboard (there is no
# window manager to), then KEY goes in through XTEST.
press_in_window() {
    local x y w h
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print x, y, w, h}')
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1 2>/dev/null
    sleep 0.5
    xdotool key "$2" 2>/dev/null
}
# Without a window manager nothing gives Wine's desktop the keyboard: a click does, as a person's
# would, then the key goes in through XTEST. The box is in the middle of the desktop; the show
# covers all of it.
press_in_desktop() {  # press_in_desktop KEY
    xdotool mousemove 512 376 click 1 2>/dev/null
    sleep 0.5
    xdotool key "$1" 2>/dev/null
}

