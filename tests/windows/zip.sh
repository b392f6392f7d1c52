# The Windows release as a user gets it: the zip unpacks into one folder holding rulo_p.exe,
# data.rulo, README.txt (Windows line ends, with the keys and the credits), LICENSE.txt and the
# licences of what is linked in; the program imports only DLLs that Windows brings, carries its
# icon, version information and manifest, and plays from that folder under Wine to its end.
#   zip.sh ZIP LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
ZIP=$(realpath "$1")
# Unpacked among the prefixes, which the stage removes when it ends.
unpacked=$(realpath "$3")/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$ZIP" -d "$unpacked" || { echo "FAIL: $ZIP does not unzip" >&2; exit 1; }
top=$(ls -A "$unpacked")
name=$(basename "$ZIP" .zip)
[[ $top == "$name" ]] || { echo "FAIL: $ZIP unpacks into '$top', expected the one folder $name" >&2; exit 1; }
folder=$unpacked/$name
# The program's cases work on the unpacked program (wine.bash takes it as the first argument).
set -- "$folder/rulo_p.exe" "$2" "$3"
source "$(dirname "$0")/lib/wine.bash"

for file in rulo_p.exe data.rulo README.txt LICENSE.txt licences/zlib.txt licences/libpng.txt licences/mpg123.txt \
    licences/LGPL-2.1.txt licences/mpg123-SOURCE.txt licences/mingw-w64-runtime.txt; do
    [[ -s $folder/$file ]] || fail "the zip lacks $file"
done
cmp -s "$folder/data.rulo" "$BUILD_DIR/data.rulo" || fail "the zip's data.rulo is not the Linux build's"
for text in README.txt LICENSE.txt licences/mpg123-SOURCE.txt; do
    lines=$(wc -l <"$folder/$text")
    crlf=$(grep -c $'\r$' "$folder/$text")
    ((lines > 0 && lines == crlf)) || fail "$text has $crlf Windows line ends in $lines lines"
done
grep -q 'Escape ends the show' "$folder/README.txt" && grep -q '^  capturefps' "$folder/README.txt" &&
    grep -q 'rulo_p' "$folder/README.txt" || fail "README.txt lacks the running notes or the keys"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$folder/licences/LGPL-2.1.txt" || fail "the LGPL's text is not in the zip"

dlls=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
for dll in $dlls; do
    [[ $dll =~ ^(kernel32|user32|gdi32|opengl32|glu32|winmm|msvcrt|advapi32|shell32|shlwapi)\.dll$ ]] ||
        fail "rulo_p.exe imports $dll, which Windows does not bring (all: $dlls)"
done
[[ $(x86_64-w64-mingw32-objdump -x "$EXE" | grep -c '\.rsrc') -gt 0 ]] || fail "rulo_p.exe has no resources"
strings -el "$EXE" | grep -qx 'rulo_p.exe' || fail "rulo_p.exe carries no version information naming it"
grep -q 'PerMonitorV2' "$EXE" || fail "rulo_p.exe carries no DPI-aware manifest"
echo "ok: $(basename "$ZIP") unpacks into $name/ ($(find "$folder" -type f | wc -l) files);" \
    "rulo_p.exe imports only $dlls"

start_xvfb
start_pulse
new_prefix zip
launch "$folder" fullscreen=false credits=false start=264000
wait_show 60
wait_exit 60
expect_status 0 "the zip's program from its own folder"
echo "PASS: the Windows release unpacks, stands alone and plays from its folder"
