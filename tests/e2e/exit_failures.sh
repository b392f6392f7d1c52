# Ways the show cannot start or go on, each ending in the catch-all error box (text "Diver", no
# caption) and status 254 (-2), with the cause on stderr naming what failed: no sound device at
# all, a display mode that cannot be had (before any frame is drawn), and a data.rulo that is
# corrupt, is no file, or lacks an entry. Part failures reach the entry point as plain integers,
# which is why the box itself only says "Diver". Failures that come after the window has opened
# are tried in full screen, in a mode of its own: the box comes after the window has gone and the
# desktop has its mode back.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/exit_paths.bash"
start_xvfb
add_show_mode

[[ -f $BUILD_DIR/data.rulo && -x $BUILD_DIR/rulo_pack && -d $BUILD_DIR/data-src ]] ||
    fail "$BUILD_DIR lacks data.rulo, rulo_pack or data-src (the data target makes them)"

# generic_failure WHAT CAUSE_REGEX: the run already launched must show the generic box and end 254,
# with a line matching CAUSE_REGEX on stderr.
generic_failure() {
    expect_generic_box "$1"
    grep -qE -- "$2" "$ERR" || fail "$1: stderr does not say '$2': $(cat "$ERR")"
    echo "ok: $1 -> generic box, status 254: $(grep -E -- "$2" "$ERR" | head -n1)"
}

# ---- no sound device ----
# A driver that does not exist and a device that cannot be opened both leave the show without sound.
audio_failure() {  # audio_failure WHAT "VAR=VALUE ..." ARGS...
    local what=$1 extra=$2
    shift 2
    launch_env "$BUILD_DIR" "$extra" "$@" credits=false
    generic_failure "$what" 'rulo_p: (no audio|cannot open the audio device)'
}
try_case audio_failure "no audio driver" "SDL_AUDIODRIVER=nosuchdriver" fullscreen=false
# shellcheck disable=SC2086
try_case audio_failure "an audio device that cannot be opened" \
    "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/out.raw" $FULLSCREEN

# ---- display modes that cannot be had: the box comes before any window of the show ----
mode_failure() {  # mode_failure "fullscreen=... xres=... yres=..."
    # shellcheck disable=SC2086
    launch "$BUILD_DIR" $1 credits=false
    wait_error_box 30
    [[ -z $(show_window) ]] || fail "$1: the show's window is up beside the error box"
    generic_failure "$1" 'rulo_p: cannot open'
}
# (A size of zero or less is refused when read, naming the key: command_words.sh.)
for mode in "fullscreen=true xres=100000 yres=100000" "fullscreen=false xres=100000 yres=100000"; do
    try_case mode_failure "$mode"
done

# ---- data.rulo: corrupt, not a file, or without an entry the show needs ----
dir=$WORK/data
mkdir -p "$dir"
data_failure() {  # data_failure WHAT CAUSE_REGEX (data.rulo is in place in $dir)
    # shellcheck disable=SC2086
    launch "$dir" $FULLSCREEN credits=false
    generic_failure "$1" "$2"
    rm -rf "$dir/data.rulo"
}

printf 'This is not an archive.\n' >"$dir/data.rulo"
try_case data_failure "a text file as data.rulo" "data.rulo.*not a data archive"
head -c 600000 "$BUILD_DIR/data.rulo" >"$dir/data.rulo"
try_case data_failure "a truncated data.rulo" "zlib uncompression failed.*data.rulo"
# The clouds alone, packed, then the index made to promise 2 GB: far more than the block can inflate to.
mkdir -p "$WORK/clouds/data"
cp -r "$BUILD_DIR/data-src/data/clouds" "$WORK/clouds/data/"
"$BUILD_DIR/rulo_pack" pack "$WORK/clouds.rulo" "$WORK/clouds" || fail "packing the clouds failed"
LC_ALL=C sed '2s/Size=[0-9]*/Size=2000000000/' "$WORK/clouds.rulo" >"$dir/data.rulo"
grep -qa 'Size=2000000000' "$dir/data.rulo" || fail "could not forge the declared size"
try_case data_failure "a data.rulo that declares 2 GB" "data.rulo.*cannot hold the declared"
mkdir "$dir/data.rulo"
try_case data_failure "a directory named data.rulo" "data.rulo"

# Archives made by our packer from the generated data, less one file.
for missing in data/clouds/cloud1.txt data/small_ants/frame3.png rulo_p.mp3; do
    staged=$WORK/staged
    rm -rf "$staged"
    cp -r "$BUILD_DIR/data-src/." "$staged"
    rm "$staged/$missing"
    "$BUILD_DIR/rulo_pack" pack "$dir/data.rulo" "$staged" || fail "packing without $missing failed"
    try_case data_failure "a data.rulo without $missing" "$(printf '%s' "$missing" | sed 's/[.]/[.]/g')"
done

echo "PASS: no sound, impossible display modes and bad data -> generic Diver box, status 254, cause on stderr"
