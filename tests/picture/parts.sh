# The README's picture, docs/parts.png, against what the build draws now: one frame of each of the
# five parts, each captured in a 320 x 240 window on the stepped clock (a capture of one frame runs
# the show's logic unseen up to it, so five short runs cost seconds), compared with its fifth of the
# picture cell by cell as the whole show's picture check compares its frames. A picture that no
# longer shows what the show draws fails, naming the part and the cells.
#
# After an intended change of the pictures, write it again (and commit it) with scripts/picture, or:
#   RULO_UPDATE_PICTURES=1 ctest --test-dir build -L picture
#
# Arguments: the program, the build directory, the picture.
set -uo pipefail
source "$(dirname "$0")/../e2e/lib/common.bash"
PICTURE=$3
check_tool parts_picture
start_xvfb

# A moment of each part that shows what the part is about (show times in ms from the first frame;
# the parts begin at 0, 6000, 97485, 136373 and 255833).
TIMES=(3000 60000 115000 200000 258000)
FPS=10
frames=()
for part in 1 2 3 4 5; do
    time=${TIMES[part - 1]}
    dir=$WORK/part$part
    launch "$BUILD_DIR" capture="$dir" capturefps=$FPS capturefrom="$time" captureto="$time" xres=320 yres=240
    wait_exit 120
    ((APP_STATUS == 0)) || fail "the capture of part $part at show time $time ms ended with status $APP_STATUS"
    grep -q "part $part of 5" "$ERR" || fail "show time $time ms is not in part $part: $(grep '^capture: frame' "$ERR" | tail -n 1)"
    written=("$dir"/frame_*.png)
    ((${#written[@]} == 1)) && [[ -f ${written[0]} ]] || fail "the capture at $time ms wrote ${#written[@]} frames, expected 1"
    frames+=("${written[0]}")
done

mode=compare
[[ -n ${RULO_UPDATE_PICTURES:-} ]] && mode=record
"$CHECK" $mode "$PICTURE" "${frames[@]}" || exit 1
echo "PASS: five parts at show times ${TIMES[*]} ms ($mode)"
