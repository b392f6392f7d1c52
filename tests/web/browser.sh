#!/usr/bin/env bash
# The show's site in three browser engines (tests/web/browser/run.mjs): Chromium headless, then Firefox
# and WebKit (WebKitGTK's MiniBrowser), each in a window under Xvfb with a PulseAudio server of its own
# that plays into a null sink; the same cases in each, one engine after the other, with the time each
# took. With --bench, the site's per-part frame times on SwiftShader and on llvmpipe beside the
# desktop's, one run after the other. With --plays, Play over and over in one engine (plays.mjs).
# Builds nothing: it takes a built site (index.html, the module and data.rulo) and a desktop build
# folder (rulo_p, tests/picture_check), and installs the tests' node modules with npm ci when they are
# missing or older than the lock file.
#   tests/web/browser.sh [--engines=E,...] SITE_DIR DESKTOP_BUILD_DIR [CASE...]
#       E: chromium, firefox, webkit (all three unless given)
#   tests/web/browser.sh --bench SITE_DIR DESKTOP_BUILD_DIR
#   tests/web/browser.sh --plays ENGINE RUNS SITE_DIR [START_MS...]
# Ends non-zero when a case fails, naming it and its engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/browser" && pwd)
usage() {
    echo "usage: tests/web/browser.sh [--engines=chromium,firefox,webkit] SITE_DIR DESKTOP_BUILD_DIR [CASE...]" >&2
    echo "       tests/web/browser.sh --bench SITE_DIR DESKTOP_BUILD_DIR" >&2
    echo "       tests/web/browser.sh --plays ENGINE RUNS SITE_DIR [START_MS...]" >&2
    exit 2
}
bench=
plays=
engines=chromium,firefox,webkit
case ${1:-} in
    --bench) bench=yes; shift ;;
    --plays) plays=yes; shift ;;
    --engines=*) engines=${1#--engines=}; shift ;;
esac
IFS=, read -r -a engine_list <<<"$engines"
for engine in "${engine_list[@]}"; do
    [[ $engine == chromium || $engine == firefox || $engine == webkit ]] || usage
done

if [[ ! -f $here/node_modules/.package-lock.json || $here/package-lock.json -nt $here/node_modules/.package-lock.json ]]; then
    command -v npm >/dev/null || { echo "browser.sh: needs npm (scripts/setup --web installs it)" >&2; exit 1; }
    echo "browser.sh: installing the tests' node modules (npm ci in $here)" >&2
    (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
fi

work=$(mktemp -d)
pulse_pid=
cleanup() {
    if [[ -n $pulse_pid ]]; then
        kill "$pulse_pid" 2>/dev/null || true
        wait "$pulse_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Our own PulseAudio server, socket and runtime folder, with a null sink: Firefox and WebKit play
# through it (without a server Firefox's audio clock may not run at all), and nothing of a desktop
# session is used or disturbed. Started once, for the engines that need it.
start_pulse() {
    [[ -n $pulse_pid ]] && return
    mkdir -p "$work/pulse"
    chmod 700 "$work/pulse"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --disable-shm \
        -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=rulo_null rate=44100" 2>"$work/pulse.err" &
    pulse_pid=$!
    local _
    for _ in $(seq 50); do
        PULSE_SERVER=unix:$work/pulse/native pactl info >/dev/null 2>&1 && return
        sleep 0.1
    done
    cat "$work/pulse.err" >&2
    echo "browser.sh: PulseAudio did not start (scripts/setup --web installs it)" >&2
    exit 1
}

# COMMAND... for ENGINE: Chromium headless as it is; the others in a window of their own virtual
# display (numbered from 350 up, away from the displays other test runs on the machine take from 99
# up), with the PulseAudio server above.
in_engine() {
    local engine=$1
    shift
    if [[ $engine == chromium ]]; then
        "$@"
    else
        start_pulse
        XDG_RUNTIME_DIR=$work/pulse PULSE_SERVER=unix:$work/pulse/native \
            xvfb-run -a -n 350 -s "-screen 0 1600x1200x24" "$@"
    fi
}

if [[ -n $plays ]]; then
    (($# >= 3)) || usage
    engine=$1 runs=$2 site=$3
    shift 3
    [[ $engine == chromium || $engine == firefox || $engine == webkit ]] || usage
    [[ -f $site/index.html && -f $site/rulo_p.wasm ]] || { echo "browser.sh: $site holds no built site (scripts/web builds it)" >&2; exit 2; }
    in_engine "$engine" node "$here/plays.mjs" --engine="$engine" "$(realpath "$site")" "$runs" "$@"
    exit
fi

(($# >= 2)) || usage
[[ -f $1/index.html && -f $1/rulo_p.wasm ]] || { echo "browser.sh: $1 holds no built site (scripts/web builds it)" >&2; exit 2; }
[[ -x $2/rulo_p ]] || { echo "browser.sh: $2 holds no desktop rulo_p" >&2; exit 2; }
site=$(realpath "$1")
build=$(realpath "$2")
shift 2

if [[ -z $bench ]]; then
    failed=()
    times=()
    for engine in "${engine_list[@]}"; do
        echo "browser.sh: the cases in $engine" >&2
        began=$SECONDS
        in_engine "$engine" node "$here/run.mjs" --engine="$engine" "$site" "$build" "$@" || failed+=("$engine")
        times+=("$engine $((SECONDS - began)) s")
    done
    echo "browser.sh: time per engine: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g')"
    if ((${#failed[@]})); then
        echo "browser.sh: cases failed in ${failed[*]} (above)" >&2
        exit 1
    fi
    exit 0
fi

(($# == 0)) || usage
# One after the other, so that none takes another's cores.
echo "browser.sh: the whole show with bench=true in headless Chromium (SwiftShader), 1024 x 768" >&2
node "$here/bench.mjs" "$site" >"$work/swiftshader.txt" ||
    { cat "$work/swiftshader.txt" >&2; echo "browser.sh: the browser's benchmark failed" >&2; exit 1; }
# The same browser drawing through ANGLE on Mesa's llvmpipe parts the browser's own cost from the
# rasterizer's.
echo "browser.sh: the same in headless Chromium on the system's OpenGL (llvmpipe) under Xvfb" >&2
xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/bench.mjs" "$site" gl >"$work/gl.txt" ||
    { cat "$work/gl.txt" >&2; echo "browser.sh: the browser's benchmark on llvmpipe failed" >&2; exit 1; }
echo "browser.sh: the same on the desktop build under Xvfb (llvmpipe)" >&2
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
    ./rulo_p bench=true xres=1024 yres=768 fullscreen=false credits=false) >"$work/desktop.txt" 2>&1 ||
    { tail -n 20 "$work/desktop.txt" >&2; echo "browser.sh: the desktop's benchmark failed" >&2; exit 1; }
# PART|NAME|FRAMES|between median|p95|work median|p95|own median|p95
for run in swiftshader gl desktop; do
    sed -n 's/^.*bench: part \([0-9]*\) \(.*\) frames \([0-9]*\) median \([0-9.]*\) ms p95 \([0-9.]*\) ms work median \([0-9.]*\) ms p95 \([0-9.]*\) ms own median \([0-9.]*\) ms p95 \([0-9.]*\) ms.*$/\1|\2|\3|\4|\5|\6|\7|\8|\9/p' \
        "$work/$run.txt" >"$work/$run.fields"
    [[ -s $work/$run.fields ]] || { tail -n 20 "$work/$run.txt" >&2; echo "browser.sh: the $run run printed no bench: lines" >&2; exit 1; }
done
# table FIELD TITLE: that measure's median and p95 (FIELD, FIELD + 1) in each run, and SwiftShader's
# ratio to the desktop.
table() {
    awk -F'|' -v m="$1" -v title="$2" '
        FILENAME ~ /gl.fields$/ { gl[$1] = $0; next }
        FILENAME ~ /desktop.fields$/ { desktop[$1] = $0; next }
        FNR == 1 {
            print title
            printf "%-4s %-8s | %-22s | %-22s | %-22s | %s\n", "", "", "browser: SwiftShader", "browser: llvmpipe", "desktop: llvmpipe", "SwiftShader/desktop"
            printf "%-4s %-8s | %6s %7s %7s | %6s %7s %7s | %6s %7s %7s | %6s %6s\n", "part", "name", "frames", "median", "p95", "frames", "median", "p95", "frames", "median", "p95", "median", "p95"
        }
        {
            split(gl[$1], g, "|")
            split(desktop[$1], d, "|")
            ratio = (d[m] > 0) ? sprintf("%.2f", $m / d[m]) : "-"
            ratio95 = (d[m + 1] > 0) ? sprintf("%.2f", $(m + 1) / d[m + 1]) : "-"
            printf "%-4s %-8s | %6s %7s %7s | %6s %7s %7s | %6s %7s %7s | %6s %6s\n", $1, $2, $3, $m, $(m + 1), g[3], g[m], g[m + 1], d[3], d[m], d[m + 1], ratio, ratio95
        }' "$work/gl.fields" "$work/desktop.fields" "$work/swiftshader.fields"
}
echo "Times in ms at 1024 x 768."
table 6 "Each frame's work, from its start until the context has drawn it:"
echo
table 8 "The show's own share of it, until its drawing calls are all made:"
echo
table 4 "The time between drawn frames:"
echo
for run in swiftshader gl; do
    grep -h "^renderer:\|^first frame:" "$work/$run.txt" | sed "s/^/browser ($run): /" || true
done
# Unpaced animation frames (--disable-frame-rate-limit) measure no better: the page runs ahead of what the
# GPU process has drawn and stalls in bursts.
echo "The browser presents at most one frame per animation frame (60 a second here), so the time between its"
echo "frames sits near 16.7 ms whenever the work fits in one; the desktop under Xvfb is not paced. A page's"
echo "work includes waiting for the browser's GPU process, which also composites the page."
# Firefox and WebKit, each in a window under Xvfb on llvmpipe, one after the other.
for engine in firefox webkit; do
    echo "browser.sh: the whole show with bench=true in $engine under Xvfb (llvmpipe), 1024 x 768" >&2
    in_engine "$engine" node "$here/bench.mjs" "$site" "$engine" >"$work/$engine.txt" ||
        { cat "$work/$engine.txt" >&2; echo "browser.sh: the benchmark in $engine failed" >&2; exit 1; }
    sed -n 's/^.*bench: part \([0-9]*\) \(.*\) frames \([0-9]*\) median \([0-9.]*\) ms p95 \([0-9.]*\) ms work median \([0-9.]*\) ms p95 \([0-9.]*\) ms own median \([0-9.]*\) ms p95 \([0-9.]*\) ms.*$/\1|\2|\3|\4|\5|\6|\7|\8|\9/p' \
        "$work/$engine.txt" >"$work/$engine.fields"
    [[ -s $work/$engine.fields ]] || { tail -n 20 "$work/$engine.txt" >&2; echo "browser.sh: the $engine run printed no bench: lines" >&2; exit 1; }
done
echo
echo "The other engines on llvmpipe under Xvfb, times in ms at 1024 x 768 (median / p95):"
for engine in firefox webkit; do
    echo "$engine: $(grep -h '^browser:' "$work/$engine.txt" | head -n 1 | sed 's/^browser: //')"
    awk -F'|' '
        NR == 1 { printf "%-4s %-8s | %6s | %-15s | %-15s | %-15s\n", "part", "name", "frames", "work", "own", "between" }
        { printf "%-4s %-8s | %6s | %6s / %6s | %6s / %6s | %6s / %6s\n", $1, $2, $3, $6, $7, $8, $9, $4, $5 }' "$work/$engine.fields"
    grep -h "^renderer:\|^first frame:" "$work/$engine.txt" | sed "s/^/$engine: /" || true
done
