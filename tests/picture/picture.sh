# The whole show's pictures against their stored signatures. The show is captured at 4 frames a second
# into a 160 x 120 window on the stepped clock (the same frames on every run); every frame is reduced to
# the mean colour of each cell of a 16 x 12 grid and compared with tests/picture/picture_signatures.txt.
# Any change of a part's drawing, schedule, random picks or data moves some cells of some frames by more
# than rounding, and the failure names the frames, their show times and the cells that moved.
#
# After an intended change of the pictures, record them again (and commit the file) with:
#   RULO_UPDATE_PICTURES=1 ctest --test-dir build -L picture
#
# Arguments: the program, the build directory, the signature file.
set -uo pipefail
source "$(dirname "$0")/../e2e/lib/common.bash"
SIGNATURES=$3
check_tool picture_check
start_xvfb

FPS=4
OUTDIR=$WORK/frames
launch "$BUILD_DIR" capture="$OUTDIR" capturefps=$FPS xres=160 yres=120
wait_exit 300
((APP_STATUS == 0)) || fail "the capture ended with status $APP_STATUS, expected 0"
total=$(sed -n 's/^capture: \([0-9]*\) frames in .*/\1/p' "$ERR")
[[ -n $total ]] || fail "no summary line on stderr"

# The first frame of each part, from the progress lines ("capture: frame K, show time T s, part P of 5").
declare -A partStart=([1]=0)
while read -r frame part; do
    [[ -z ${partStart[$part]:-} ]] && partStart[$part]=$frame
done < <(sed -n 's/^capture: frame \([0-9]*\), show time [0-9.]* s, part \([1-5]\) of 5.*/\1 \2/p' "$ERR")
for part in 2 3 4 5; do
    [[ -n ${partStart[$part]:-} ]] || fail "the progress lines never name part $part"
done

mode=compare
[[ -n ${RULO_UPDATE_PICTURES:-} ]] && mode=record
"$CHECK" $mode "$SIGNATURES" "$OUTDIR" "$total" "${partStart[1]}" "${partStart[2]}" "${partStart[3]}" \
    "${partStart[4]}" "${partStart[5]}" $FPS || exit 1
echo "PASS: $total frames at $FPS fps ($mode)"
