# The Windows program's whole show, captured under Wine, against the same picture signatures as the
# Linux program's (tests/picture/picture.sh, run with Wine as the launcher): the same Mesa draws
# underneath, so no allowance is made.
#   pictures.sh RULO_P.EXE LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
here=$(dirname "$0")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX
WINEPREFIX=$(realpath "$3")/pictures
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || { echo "FAIL: wineboot failed in $WINEPREFIX" >&2; exit 1; }
/usr/lib/wine/wineserver -w
capture() {
    RULO_LAUNCHER=/usr/lib/wine/wine64 bash "$here/../picture/picture.sh" "$1" "$2" "$here/../picture/picture_signatures.txt" \
        2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
}
log=$(mktemp)
capture "$@"
status=$?
# The program ends with 0, 254 or 255 and prints a line at its first frame: status 1 with nothing
# printed is Wine failing to start it (seen once in a whole run under load). That, and only that,
# is tried once more.
if ((status != 0)) && grep -q 'the capture ended with status 1,' "$log" && ! grep -q -- '--- rulo_p stderr:' "$log"; then
    echo "pictures: Wine ended the program with status 1 before it printed anything; once more"
    capture "$@"
    status=$?
fi
rm -f "$log"
/usr/lib/wine/wineserver -k 2>/dev/null
exit $status
