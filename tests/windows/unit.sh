# The window-free unit suites, cross-built for Windows (test_core.exe, test_capture.exe beside the
# program's build), run under Wine in a fresh prefix: every case must pass there too.
#   unit.sh RULO_P.EXE LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
source "$(dirname "$0")/lib/wine.bash"
new_prefix unit
for suite in test_core test_capture; do
    program=$EXE_DIR/tests/$suite.exe
    [[ -f $program ]] || fail "$program is missing (scripts/windows builds it)"
    # Run from the build folder: the suites find data.rulo there.
    (cd "$EXE_DIR" && "$WINE" "$program" --gtest_brief=1) >"$WORK/$suite.log" 2>&1 ||
        { tail -n 40 "$WORK/$suite.log" >&2; fail "$suite.exe failed under Wine (above)"; }
    echo "ok: $suite.exe under Wine: $(grep -E '^\[  PASSED  \]' "$WORK/$suite.log")"
done
echo "PASS: the window-free suites under Wine"
