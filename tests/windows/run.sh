# The Windows stage of the tests, under Wine with Xvfb (and a private PulseAudio null sink where
# sound plays), each case in a fresh prefix under build-win/prefixes/: the window-free suites, the
# whole show's pictures against the Linux signatures, what reaches the screen, the keys, the ways out, the
# music in step, the release zip. Prints each case's time.
#   tests/windows/run.sh RULO_P.EXE LINUX_BUILD_DIR ZIP
set -uo pipefail
(($# == 3)) || { echo "usage: tests/windows/run.sh RULO_P.EXE LINUX_BUILD_DIR ZIP" >&2; exit 2; }
here=$(dirname "$0")
exe=$(realpath "$1")
build=$(realpath "$2")
prefixes=$(dirname "$exe")/../prefixes
mkdir -p "$prefixes"
failed=()
for case in unit pictures screen keys exits sync zip; do
    start=$SECONDS
    echo "=== windows: $case"
    subject=$exe
    [[ $case == zip ]] && subject=$3
    if bash "$here/$case.sh" "$subject" "$build" "$prefixes"; then
        echo "=== windows: $case passed in $((SECONDS - start)) s"
    else
        echo "=== windows: $case FAILED after $((SECONDS - start)) s"
        failed+=("$case")
    fi
done
rm -rf "$prefixes"
((${#failed[@]} == 0)) || { echo "FAIL: the Windows cases ${failed[*]}" >&2; exit 1; }
echo "PASS: every Windows case under Wine"
