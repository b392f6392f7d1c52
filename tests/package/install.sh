# The release packages as a user gets them:
#   tests/package/install.sh TARBALL DEB [WEB_TARBALL]
# The tarball unpacks into one folder with the program, data.rulo and a README.txt carrying the
# credits and the keys, and the show runs from that folder. The .deb installs with dpkg, puts a
# launcher on the PATH with its manual page (the keys, the credits, the package's version), the
# changelog and copyright file, and a valid desktop entry; the launcher, started from another
# folder (one holding a broken data.rulo that must not be read), shows the window at the size its
# arguments ask for, writes a relative capture folder into the caller's folder, and ends with
# status 0 on Escape; purging leaves none of the package's files behind. Installing goes into the
# real /usr, as CI does, so that half needs root and is skipped (with its reason) otherwise.
set -uo pipefail
(($# == 2 || $# == 3)) || { echo "usage: tests/package/install.sh TARBALL DEB [WEB_TARBALL]" >&2; exit 2; }
TARBALL=$(realpath "$1")
DEB=$(realpath "$2")
WEB=${3:+$(realpath "$3")}
[[ -f $TARBALL ]] || { echo "FAIL: no tarball $1" >&2; exit 1; }
[[ -f $DEB ]] || { echo "FAIL: no package $2" >&2; exit 1; }

# common.bash takes the program and a folder; the program is chosen per run below.
source "$(dirname "$0")/../e2e/lib/common.bash" "$TARBALL" /
PACKAGE=rulo-p
LAUNCHER=/usr/games/$PACKAGE
INSTALLED=

# purge: removes the package when this script installed it, on every way out; a capture that went
# astray into the data folder (a fault this script looks for) goes too, so that nothing is left.
purge() {
    if [[ -n $INSTALLED ]]; then
        INSTALLED=
        rm -rf "/usr/share/games/$PACKAGE/frames"
        dpkg --purge "$PACKAGE" >"$WORK/purge.log" 2>&1 || { cat "$WORK/purge.log" >&2; return 1; }
    fi
}
trap 'purge; cleanup' EXIT

# run_until_escape DIR WHAT ARGS...: the show from DIR, its window found, Escape, status 0.
run_until_escape() {
    local dir=$1 what=$2
    shift 2
    launch "$dir" "$@"
    wait_window 20 || { wait_exit 1; fail "$what ended (status $APP_STATUS) before showing its window"; }
    sleep 0.5
    xdotool key --window "$WIN" Escape 2>/dev/null
    wait_exit 20
    ((APP_STATUS == 0)) || fail "Escape ended $what with status $APP_STATUS, expected 0"
    grep -qi 'failed\|error' "$ERR" && fail "errors on stderr from $what"
}

# unpack TARBALL WHAT: unpacks into a place of its own under $WORK, which must then hold one folder
# named after the tarball; sets `unpacked` to that folder.
unpack() {
    local into
    into=$(mktemp -d "$WORK/unpacked.XXXX")
    tar -xzf "$1" -C "$into" || fail "cannot unpack $1"
    local folders=("$into"/*)
    ((${#folders[@]} == 1)) && [[ -d ${folders[0]} ]] || fail "$2 does not unpack into one folder"
    unpacked=${folders[0]}
    [[ $(basename "$unpacked") == "$(basename "$1" .tar.gz)" ]] || fail "$2 holds the folder $(basename "$unpacked")"
}

start_xvfb

# --- The tarball.
unpack "$TARBALL" "the tarball"
release=$unpacked
[[ $(LC_ALL=C ls "$release" | tr '\n' ' ') == "LICENSE README.txt data.rulo rulo_p " ]] || fail "tarball holds: $(ls "$release")"
[[ -x $release/rulo_p ]] || fail "rulo_p in the tarball is not executable"
for text in "rulo_p" "by Ostra" "visuals rulo_p team" "audio our own synthesizer" "info C++ / OpenGL / SDL2" \
    "http://rulo-p.example.org" "Escape" "./rulo_p" "fullscreen" "xres, yres" "capture"; do
    grep -qF -- "$text" "$release/README.txt" || fail "README.txt lacks '$text'"
done
! grep -q '@[A-Z]*@' "$release/README.txt" || fail "README.txt keeps a template marker"
# mit_licence FILE WHAT: FILE grants the MIT licence of the rulo_p developers.
mit_licence() {
    grep -q '^Copyright (c) 2026 the rulo_p developers$' "$1" && grep -q 'Permission is hereby granted, free of charge' "$1" ||
        fail "$2 is not the project's MIT licence"
}
mit_licence "$release/LICENSE" "the tarball's LICENSE"
((10#$(wc -L <"$release/README.txt") <= 80)) || fail "README.txt has lines longer than 80 characters"
EXE=$release/rulo_p
run_until_escape "$release" "the tarball's rulo_p" fullscreen=false credits=false xres=640 yres=480
[[ $WIN_SIZE == 640x480 ]] || fail "the tarball's rulo_p opened a $WIN_SIZE window, expected 640x480"
echo "ok: the tarball unpacks into $(basename "$release") with rulo_p, data.rulo, README.txt, LICENSE; the show runs there"

# --- The site's tarball: one folder that a web server serves as it is (the browser tests play it).
if [[ -n $WEB ]]; then
    unpack "$WEB" "the site's tarball"
    site=$unpacked
    for file in index.html page.js page.css rulo_p.js rulo_p.wasm data.rulo LICENSE; do
        [[ -f $site/$file ]] || fail "the site's tarball lacks $file"
    done
    mit_licence "$site/LICENSE" "the site's LICENSE"
    # What the module links in statically, each with its own terms.
    for licence in "zlib:Jean-loup Gailly and Mark Adler" "libpng:PNG Reference Library License" "mpg123:LESSER GENERAL PUBLIC LICENSE" \
        "glu-tessellator:SGI FREE SOFTWARE LICENSE B" "emscripten:system/lib/libc/musl"; do
        file=$site/licenses/${licence%%:*}.txt
        grep -qF -- "${licence#*:}" "$file" 2>/dev/null || fail "the site's tarball lacks ${file#"$site/"} with '${licence#*:}'"
    done
    cmp -s "$site/data.rulo" "$release/data.rulo" || fail "the site's data.rulo is not the release's"
    executable=$(find "$site" -type f -perm /111)
    [[ -z $executable ]] || fail "the site's tarball marks files executable: $executable"
    bytes=$(du -sb "$site" | cut -f1)
    ((bytes < 12 * 1000 * 1000)) || fail "the site takes $bytes bytes, over 12 MB"
    echo "ok: the site's tarball unpacks into $(basename "$site") ($((bytes / 1000)) kB) with the page, the module and data.rulo"
fi

# --- The Debian package.
if ((EUID != 0)); then
    echo "SKIP: installing $DEB needs root (it goes into /usr, as in CI); the tarball was checked"
    exit 0
fi
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/setup installs desktop-file-utils)"
status=$(dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null)
[[ -z $status || $status == *not-installed* ]] ||
    fail "$PACKAGE is already installed on this machine ($status): remove it before this test"

# The files the package will own, and which of them (shared folders like /usr/games) exist already.
dpkg-deb --fsys-tarfile "$DEB" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' >"$WORK/contents"
: >"$WORK/new-paths"
while read -r path; do [[ -e $path ]] || echo "$path" >>"$WORK/new-paths"; done <"$WORK/contents"
grep -vx '/usr\(/.*\)\?' "$WORK/contents" && fail "the package has files outside /usr (listed above)"
grep -qx "$LAUNCHER" "$WORK/new-paths" || fail "$LAUNCHER exists before the install or is not in the package"

INSTALLED=yes
dpkg -i "$DEB" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; fail "dpkg -i $DEB failed"; }
[[ $(PATH=/usr/local/bin:/usr/bin:/bin:/usr/games command -v "$PACKAGE") == "$LAUNCHER" ]] ||
    fail "$PACKAGE is not found on the PATH in /usr/games"
sh -n "$LAUNCHER" || fail "the launcher is not a valid shell script"

desktop=/usr/share/applications/$PACKAGE.desktop
[[ -f $desktop ]] || fail "no desktop entry $desktop"
desktop-file-validate "$desktop" >"$WORK/validate.log" 2>&1 ||
    { cat "$WORK/validate.log" >&2; fail "desktop-file-validate rejects $desktop"; }
[[ -s $WORK/validate.log ]] && { cat "$WORK/validate.log" >&2; fail "desktop-file-validate warns about $desktop"; }
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ $exec_line == "$LAUNCHER" ]] || fail "the desktop entry runs '$exec_line', expected $LAUNCHER"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -n $icon ]] || fail "the desktop entry names no icon"
for size in 16 32 48 256; do
    png=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [[ $(file -b "$png" 2>/dev/null) == "PNG image data, $size x $size,"* ]] ||
        fail "the desktop entry's icon $icon has no $size x $size PNG at $png: $(file -b "$png" 2>&1)"
done
echo "ok: dpkg -i installs $(wc -l <"$WORK/contents") paths; $PACKAGE on the PATH; $desktop validates"

# The manual page and the changelog: found by man, and of the version installed.
version=$(dpkg-query -W -f='${Version}' "$PACKAGE")
[[ $(man -w 6 "$PACKAGE" 2>&1) == /usr/share/man/man6/$PACKAGE.6.gz ]] ||
    fail "man does not find $PACKAGE(6): $(man -w 6 "$PACKAGE" 2>&1)"
MANWIDTH=100 man 6 "$PACKAGE" >"$WORK/man.txt" 2>"$WORK/man.log" || { cat "$WORK/man.log" >&2; fail "man 6 $PACKAGE failed"; }
[[ -s $WORK/man.log ]] && { cat "$WORK/man.log" >&2; fail "man 6 $PACKAGE writes warnings"; }
for text in "$PACKAGE - real-time audiovisual demo show by Ostra" "$PACKAGE $version" "Escape" "fullscreen" \
    "xres, yres" "start" "aspect" "capture" "capturefrom, captureto" "truth word" "visuals rulo_p team"; do
    grep -qF -- "$text" "$WORK/man.txt" || fail "the manual page lacks '$text'"
done
! grep -q '@[A-Z]*@' "$WORK/man.txt" || fail "the manual page keeps a template marker"
[[ $(zcat "/usr/share/doc/$PACKAGE/changelog.gz" | head -n 1) == "$PACKAGE ($version) "* ]] ||
    fail "the changelog's newest entry is not $PACKAGE ($version)"
grep -q '^Copyright: ' "/usr/share/doc/$PACKAGE/copyright" || fail "no Copyright field in /usr/share/doc/$PACKAGE/copyright"
grep -q '^License: Expat$' "/usr/share/doc/$PACKAGE/copyright" && grep -q 'Permission is hereby granted, free of charge' \
    "/usr/share/doc/$PACKAGE/copyright" || fail "/usr/share/doc/$PACKAGE/copyright does not grant the MIT (Expat) licence"
echo "ok: man 6 $PACKAGE shows the keys and credits of $version; changelog and copyright installed"

# Another folder, with a data.rulo that would fail the show if it were read. The last argument
# holds a blank and a pattern that matches data.rulo: it must reach the program as it was given.
caller=$WORK/elsewhere
mkdir "$caller"
echo "not an archive" >"$caller/data.rulo"
EXE=$LAUNCHER
args=(fullscreen=false credits=false xres=800 yres=600 "showfps=no *.rulo")
launch "$caller" "${args[@]}"
wait_window 20 || { wait_exit 1; fail "the launcher's run ended (status $APP_STATUS) before showing its window"; }
[[ $(readlink "/proc/$APP_PID/exe") == /usr/lib/games/$PACKAGE/rulo_p ]] ||
    fail "the launcher runs $(readlink "/proc/$APP_PID/exe"), not the installed program"
[[ $(readlink "/proc/$APP_PID/cwd") == /usr/share/games/$PACKAGE ]] ||
    fail "the show runs in $(readlink "/proc/$APP_PID/cwd"), not its data folder"
[[ $(tr '\0' '\n' <"/proc/$APP_PID/cmdline" | tail -n +2) == "$(printf '%s\n' "${args[@]}")" ]] ||
    fail "the program got the arguments: $(tr '\0' '|' <"/proc/$APP_PID/cmdline")"
[[ $WIN_SIZE == 800x600 ]] || fail "the launcher's run opened a $WIN_SIZE window: xres=800 yres=600 were not passed on"
sleep 0.5
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the launcher's run with status $APP_STATUS, expected 0"
grep -qi 'failed\|error' "$ERR" && fail "errors on stderr from the launcher's run"
echo "ok: the launcher runs the installed show from its data folder, passes its arguments on, Escape gives 0"

# A relative capture folder is the caller's, not the data folder (which only root could write).
launch "$caller" capture=frames capturefps=5 xres=320 yres=240
deadline=$((SECONDS + 30))
until [[ -f $caller/frames/frame_000000.png ]]; do
    ((SECONDS < deadline)) || fail "no frames/frame_000000.png in the caller's folder within 30 s"
    kill -0 "$APP_PID" 2>/dev/null || { wait_exit 1; fail "the capture ended (status $APP_STATUS) before its first frame"; }
    sleep 0.1
done
found=$(show_window)
[[ -n $found ]] && xdotool key --window "${found%%|*}" Escape 2>/dev/null
wait_exit 30
((APP_STATUS == 0)) || fail "the capture through the launcher ended with status $APP_STATUS, expected 0"
[[ ! -e /usr/share/games/$PACKAGE/frames ]] || fail "the capture went into the data folder"
echo "ok: capture=frames through the launcher writes into the caller's folder"

purge || fail "dpkg --purge $PACKAGE failed"
status=$(dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null)
[[ -z $status || $status == *not-installed* ]] || fail "$PACKAGE is still known to dpkg after the purge: $status"
left=()
while read -r path; do [[ -e $path ]] && left+=("$path"); done <"$WORK/new-paths"
((${#left[@]} == 0)) || fail "left behind after the purge: ${left[*]}"
echo "PASS: the tarball runs from its folder; the .deb installs, runs from elsewhere, and purges without a trace"
