# Shared by the end-to-end scripts: a private X server, launching rulo_p from a chosen directory,
# finding its windows and message boxes, and waiting for its exit with a hard deadline.
# Every wait is bounded, so a script can fail but never hang.

EXE=$(realpath "$1")
BUILD_DIR=$(realpath "$2")
WORK=$(mktemp -d)
OUT=$WORK/stdout
ERR=$WORK/stderr
APP_PID=
XVFB_PID=
PULSE_PID=
TITLE=$(printf 'Ostra %.0s' $(seq 48))
TITLE=${TITLE% }

cleanup() {
    if [[ -n $APP_PID ]] && kill -0 "$APP_PID" 2>/dev/null; then kill -9 "$APP_PID" 2>/dev/null; fi
    if [[ -n $XVFB_PID ]]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
    if [[ -n $PULSE_PID ]]; then kill "$PULSE_PID" 2>/dev/null; wait "$PULSE_PID" 2>/dev/null; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s $ERR ]]; then echo "--- rulo_p stderr:" >&2; tail -n 20 "$ERR" >&2; fi
    exit 1
}

# start_pulse: a private PulseAudio server whose only sink is a null sink at 44.1 kHz, at the same
# socket each time it is started; SDL's pulseaudio driver and Wine's waveOut play into it, in real
# time, as into a sound card.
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

# Starts Xvfb on a free display number and points DISPLAY at it. -noreset: the server would
# otherwise reset when its last client leaves and refuse the next run that connects meanwhile.
start_xvfb() {
    local numberFile=$WORK/display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numberFile" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        [[ -s $numberFile ]] && break
        sleep 0.1
    done
    [[ -s $numberFile ]] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$(head -n1 "$numberFile")
}

# launch DIR ARGS...: runs rulo_p with DIR as its current directory, in the background, with the
# silent dummy audio driver unless AUDIO_DRIVER names another. RULO_LAUNCHER, when set, is the
# program that runs it (Wine, for the Windows program).
launch() {
    local dir=$1
    shift
    : >"$OUT"
    : >"$ERR"
    # shellcheck disable=SC2086
    (cd "$dir" && exec env SDL_AUDIODRIVER="${AUDIO_DRIVER:-dummy}" ${RULO_LAUNCHER:-} "$EXE" "$@") >"$OUT" 2>"$ERR" &
    APP_PID=$!
}

# wait_exit SECONDS: waits for rulo_p to end and sets APP_STATUS; kills it and fails past the deadline.
wait_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$APP_PID" 2>/dev/null; do
        if ((SECONDS >= deadline)); then
            kill -9 "$APP_PID" 2>/dev/null
            wait "$APP_PID" 2>/dev/null
            APP_PID=
            fail "rulo_p did not end within $1 s"
        fi
        sleep 0.1
    done
    APP_STATUS=0
    wait "$APP_PID" || APP_STATUS=$?
    APP_PID=
}

# The top-level windows as lines "ID|NAME|WIDTHxHEIGHT" (names may be empty).
top_windows() {
    xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) \(.*\)  \([0-9]*x[0-9]*\)+.*$/\1|\2|\3/p'
}

# The show's window as "ID|WIDTHxHEIGHT", once it is mapped; empty while there is none.
show_window() {
    local id
    for id in $(top_windows | grep -F "|\"$TITLE\": " | cut -d'|' -f1); do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            echo "$id|$(top_windows | grep "^$id|" | cut -d'|' -f3)"
            return
        fi
    done
}

# wait_window SECONDS: sets WIN and WIN_SIZE once the show's window is viewable; fails otherwise.
# Returns 1 early (without failing) when rulo_p ended first.
wait_window() {
    local deadline=$((SECONDS + $1)) found
    while ((SECONDS < deadline)); do
        found=$(show_window)
        if [[ -n $found ]]; then
            WIN=${found%%|*}
            WIN_SIZE=${found#*|}
            return 0
        fi
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    fail "no window titled 'Ostra' x 48 within $1 s"
}

# wait_box SECONDS KNOWN_IDS: sets BOX (and BOX_NAME, BOX_SIZE) to a viewable top-level window that
# is not in KNOWN_IDS: a message box.
wait_box() {
    local deadline=$((SECONDS + $1)) known=$2 id
    while ((SECONDS < deadline)); do
        for id in $(top_windows | cut -d'|' -f1); do
            [[ " $known " == *" $id "* ]] && continue
            if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                BOX=$id
                BOX_NAME=$(top_windows | grep "^$id|" | cut -d'|' -f2)
                BOX_SIZE=$(top_windows | grep "^$id|" | cut -d'|' -f3)
                return 0
            fi
        done
        kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended without showing a message box"
        sleep 0.1
    done
    fail "no message box within $1 s"
}

all_window_ids() { top_windows | cut -d'|' -f1 | tr '\n' ' '; }

# The size and place of window ID when it is viewable; empty otherwise.
window_shape() {
    xwininfo -id "$1" 2>/dev/null | awk '/Map State: IsViewable/ {v = 1} /-geometry/ {g = $2} END {if (v) print g}'
}

# press_until_gone SECONDS ID KEY: sends KEY to window ID until that window goes away. X hands the
# ids of a client that went away to the next one, so the box that follows may carry the same id:
# a changed shape counts as gone too. A box that did not take the key is pressed again.
press_until_gone() {
    local deadline=$((SECONDS + $1)) id=$2 key=$3 shape i
    shape=$(window_shape "$id")
    while ((SECONDS < deadline)); do
        xdotool key --window "$id" "$key" 2>/dev/null
        for i in $(seq 30); do
            [[ $(window_shape "$id") == "$shape" ]] || return 0
            sleep 0.1
        done
    done
    fail "window $id still shown after pressing $key for $1 s"
}

# check_tool NAME: sets CHECK to the check program NAME that the build puts in tests/, and fails
# when it or data.rulo is missing, naming the target that makes it.
check_tool() {
    CHECK=$BUILD_DIR/tests/$1
    [[ -x $CHECK ]] || fail "$CHECK is missing (the $1 target builds it)"
    require_data
}

require_data() {
    [[ -f $BUILD_DIR/data.rulo ]] || fail "$BUILD_DIR/data.rulo is missing (the data target builds it)"
}

# refused MESSAGE_PART ARGS...: rulo_p must end at once with a failure status (exactly
# REFUSED_STATUS when that is set), MESSAGE_PART on stderr and no window.
refused() {
    local expected=$1
    shift
    launch "$BUILD_DIR" "$@"
    wait_exit 20
    ((APP_STATUS != 0)) || fail "'$*' was accepted"
    [[ -z ${REFUSED_STATUS:-} || $APP_STATUS == "$REFUSED_STATUS" ]] ||
        fail "'$*' ended with status $APP_STATUS, expected $REFUSED_STATUS"
    grep -qF -- "$expected" "$ERR" || fail "'$*': stderr does not say '$expected': $(cat "$ERR")"
    [[ -z $(show_window) ]] || fail "'$*' opened the window"
    echo "ok: $* -> $(head -n1 "$ERR")"
}

# stats_meet STATS CONDITION...: each condition is "key<value" or "key>value" on capture_check's
# frame statistics; prints the first unmet one and returns 1.
stats_meet() {
    local stats=$1 condition key op limit value
    shift
    for condition in "$@"; do
        key=${condition%%[<>]*}
        op=${condition:${#key}:1}
        limit=${condition:${#key}+1}
        value=$(sed -n "s/.* $key=\([0-9.]*\).*/\1/p" <<<"$stats")
        if [[ -z $value ]] || ! awk -v v="$value" -v l="$limit" -v op="$op" 'BEGIN { exit !(op == "<" ? v < l : v > l) }'; then
            echo "$key=${value:-none}, expected $op $limit"
            return 1
        fi
    done
}

# window_shot ID FILE: what the X server shows where window ID lies, as a PNG: the root window, as a
# person sees the screen, cut to the window (a window's own contents may hold a picture that never
# reaches the screen).
window_shot() {
    local geometry
    geometry=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {if (w && h) printf "%dx%d+%d+%d", w, h, x, y}')
    [[ -n $geometry ]] || return 1
    import -window root -crop "$geometry" +repage "$2" 2>/dev/null
}

# pixels_differing A B: how many pixels differ between two PNG files of one size.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# For the cases that steer a show in window $WIN. shot NAME: the screen under it as $WORK/NAME.png.
# differing A B: how many pixels differ between two shots. changed_in_a_second A B: shots A and B a
# second apart; sets CHANGED to how many pixels differ between them.
shot() { window_shot "$WIN" "$WORK/$1.png" || fail "could not read the screen"; }
differing() { pixels_differing "$WORK/$1.png" "$WORK/$2.png"; }
changed_in_a_second() {
    shot "$1"
    sleep 1
    shot "$2"
    CHANGED=$(differing "$1" "$2")
}

# screen_stats ID: capture_check's statistics of the screen under window ID (window_shot). Needs
# check_tool capture_check.
screen_stats() { window_shot "$1" "$WORK/screen.png" && "$CHECK" frame "$WORK/screen.png"; }

# wait_screen SECONDS ID CONDITION...: reads the screen under window ID every half second until its
# statistics meet every condition; sets SCREEN_AFTER to the seconds it took. Fails past the
# deadline, with the last statistics and a copy of the last screen beside the build folder's
# failures.
wait_screen() {
    local limit=$1 id=$2 start=$SECONDS stats unmet
    local deadline=$((SECONDS + limit))
    shift 2
    while ((SECONDS < deadline)); do
        if stats=$(screen_stats "$id") && unmet=$(stats_meet "$stats" "$@"); then
            SCREEN_AFTER=$((SECONDS - start))
            return 0
        fi
        kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended while its screen was awaited"
        sleep 0.5
    done
    mkdir -p "$BUILD_DIR/failures" && cp "$WORK/screen.png" "$BUILD_DIR/failures/screen-$(date +%s).png" 2>/dev/null
    fail "the screen under the window never showed what was expected within $limit s: ${unmet:-unreadable} (${stats:-no statistics})"
}

# wait_said SECONDS PATTERN WHAT: waits until rulo_p's stderr has a line matching PATTERN (grep -E)
# while rulo_p runs; fails, saying WHAT was awaited, past the deadline or when rulo_p ended first.
wait_said() {
    local deadline=$((SECONDS + $1))
    until grep -qE -- "$2" "$ERR"; do
        ((SECONDS < deadline)) || fail "$3: not said within $1 s"
        kill -0 "$APP_PID" 2>/dev/null || grep -qE -- "$2" "$ERR" || fail "$3: rulo_p ended first"
        sleep 0.2
    done
}
