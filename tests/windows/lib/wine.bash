# Shared by the Windows cases, on top of the end-to-end scripts' common.bash (a private X server,
# finding windows and boxes, bounded waits): a fresh Wine prefix for each case, a private PulseAudio
# server with a null sink for the sound, and launching rulo_p.exe under Wine.
#   Arguments of every case: rulo_p.exe (data.rulo beside it), the Linux build folder (its check
#   programs), and the folder for the prefixes.
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib/exit_paths.bash"
WINE=${WINE:-/usr/lib/wine/wine64}
[[ -x $WINE ]] || fail "no $WINE: scripts/setup --windows installs wine64"
EXE_DIR=$(dirname "$EXE")
PREFIXES=$(realpath "$3")
PULSE_PID=
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine_cleanup() {
    [[ -n ${WINEPREFIX:-} ]] && WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
    if [[ -n $PULSE_PID ]]; then kill "$PULSE_PID" 2>/dev/null; wait "$PULSE_PID" 2>/dev/null; fi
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

# start_pulse: a private PulseAudio server whose only sink is a null sink at 44.1 kHz; Wine's
# waveOut plays into it, in real time, as into a sound card.
start_pulse() {
    export XDG_RUNTIME_DIR=$WORK/pulse PULSE_SERVER=unix:$WORK/pulse/native
    mkdir -p "$XDG_RUNTIME_DIR"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --disable-shm \
        --log-target=file:"$WORK/pulse.log" -L "module-native-protocol-unix socket=$WORK/pulse/native" \
        -L "module-null-sink sink_name=rulo_null rate=44100" 2>"$WORK/pulse.err" &
    PULSE_PID=$!
    local i
    for i in $(seq 50); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "PulseAudio did not start: $(cat "$WORK/pulse.err")"
}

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
