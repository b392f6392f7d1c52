#!/usr/bin/env bash
# The show's site in headless Chromium (tests/web/browser/run.mjs), or with --bench its per-part frame
# times on SwiftShader and on llvmpipe beside the desktop's, one run after the other. Builds nothing: it
# takes a built site (index.html, the module and data.rulo) and a desktop build folder (rulo_p,
# tests/picture_check), and installs the tests' node modules with npm ci when they are missing or older
# than the lock file.
#   tests/web/browser.sh SITE_DIR DESKTOP_BUILD_DIR [CASE...]
#   tests/web/browser.sh --bench SITE_DIR DESKTOP_BUILD_DIR
# Ends non-zero when a case fails, naming it.
set -euo pipefail
here=$(cd "$(dirname "$0")/browser" && pwd)
usage() {
    echo "usage: tests/web/browser.sh [--bench] SITE_DIR DESKTOP_BUILD_DIR [CASE...]" >&2
    exit 2
}
bench=
if [[ ${1:-} == --bench ]]; then
    bench=yes
    shift
fi
(($# >= 2)) || usage
[[ -f $1/index.html && -f $1/rulo_p.wasm ]] || { echo "browser.sh: $1 holds no built site (scripts/web builds it)" >&2; exit 2; }
[[ -x $2/rulo_p ]] || { echo "browser.sh: $2 holds no desktop rulo_p" >&2; exit 2; }
site=$(realpath "$1")
build=$(realpath "$2")
shift 2

if [[ ! -f $here/node_modules/.package-lock.json || $here/package-lock.json -nt $here/node_modules/.package-lock.json ]]; then
    command -v npm >/dev/null || { echo "browser.sh: needs npm (scripts/setup --web installs it)" >&2; exit 1; }
    echo "browser.sh: installing the tests' node modules (npm ci in $here)" >&2
    (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
fi

if [[ -z $bench ]]; then
    exec node "$here/run.mjs" "$site" "$build" "$@"
fi

(($# == 0)) || usage
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
