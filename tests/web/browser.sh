#!/usr/bin/env bash
# The show's site in headless Chromium (tests/web/browser/run.mjs), or with --bench its per-part frame
# times beside the desktop's from the same run. Builds nothing: it takes a built site (index.html, the
# module and data.rulo) and a desktop build folder (rulo_p, tests/picture_check), and installs the tests'
# node modules with npm ci when they are missing or older than the lock file.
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
# One after the other, so that neither takes the other's cores.
echo "browser.sh: the whole show with bench=true in headless Chromium (SwiftShader), 1024 x 768" >&2
node "$here/bench.mjs" "$site" >"$work/browser.txt" ||
    { cat "$work/browser.txt" >&2; echo "browser.sh: the browser's benchmark failed" >&2; exit 1; }
echo "browser.sh: the same on the desktop build under Xvfb (llvmpipe)" >&2
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_AUDIODRIVER=dummy \
    ./rulo_p bench=true xres=1024 yres=768 fullscreen=false credits=false) >"$work/desktop.txt" 2>&1 ||
    { tail -n 20 "$work/desktop.txt" >&2; echo "browser.sh: the desktop's benchmark failed" >&2; exit 1; }
fields() {
    sed -n 's/^.*bench: part \([0-9]*\) \(.*\) frames \([0-9]*\) median \([0-9.]*\) ms p95 \([0-9.]*\) ms.*$/\1|\2|\3|\4|\5/p' "$1"
}
fields "$work/browser.txt" >"$work/browser.fields"
fields "$work/desktop.txt" >"$work/desktop.fields"
[[ -s $work/desktop.fields ]] || { tail -n 20 "$work/desktop.txt" >&2; echo "browser.sh: the desktop printed no bench: lines" >&2; exit 1; }
[[ -s $work/browser.fields ]] || { cat "$work/browser.txt" >&2; echo "browser.sh: the browser printed no bench: lines" >&2; exit 1; }
awk -F'|' '
    NR == FNR { desktop[$1] = $0; next }
    FNR == 1 {
        printf "%-5s %-10s | %-28s | %-28s | %s\n", "", "", "browser: SwiftShader", "desktop: llvmpipe", "browser/desktop"
        printf "%-5s %-10s | %7s %10s %9s | %7s %10s %9s | %6s %6s\n", "part", "name", "frames", "median ms", "p95 ms", "frames", "median ms", "p95 ms", "median", "p95"
    }
    {
        split(desktop[$1], d, "|")
        ratio = (d[4] > 0) ? sprintf("%.2f", $4 / d[4]) : "-"
        ratio95 = (d[5] > 0) ? sprintf("%.2f", $5 / d[5]) : "-"
        printf "%-5s %-10s | %7s %10s %9s | %7s %10s %9s | %6s %6s\n", $1, $2, $3, $4, $5, d[3], d[4], d[5], ratio, ratio95
    }' "$work/desktop.fields" "$work/browser.fields"
grep -h "^first frame:" "$work/browser.txt" | sed "s/^/browser: /" || true
# Unpaced animation frames (--disable-frame-rate-limit) measure no better: the page runs ahead of what the
# GPU process has drawn and stalls in bursts.
echo "The browser presents at most one frame per animation frame (60 a second here), so a median near 16.7 ms"
echo "means the work of a frame fit in one; the desktop under Xvfb is not paced. The p95 shows the browser's cost."
