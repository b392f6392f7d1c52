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
RULO_LAUNCHER=/usr/lib/wine/wine64 bash "$here/../picture/picture.sh" "$1" "$2" "$here/../picture/picture_signatures.txt"
status=$?
/usr/lib/wine/wineserver -k 2>/dev/null
exit $status
