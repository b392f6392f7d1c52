# The whole show captured at 5 frames a second into a small 320 x 240 window: it runs to its end and
# exits 0; every frame is there at the window's size; chosen frames show what each part should
# (checked by pixel statistics; the grass by its blades above the ground strip); and audio.wav is
# silent until the clouds part begins, then the soundtrack from 29078 ms on, sample for sample.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
start_xvfb

FPS=5
OUTDIR=$WORK/frames
launch "$BUILD_DIR" capture="$OUTDIR" capturefps=$FPS xres=320 yres=240
wait_exit 300
((APP_STATUS == 0)) || fail "the capture ended with status $APP_STATUS, expected 0"
grep -q '^capture: .* written to ' "$ERR" || fail "no summary line on stderr"

# The first frame of each part, from the progress lines ("capture: frame K, show time T s, part P of 5").
declare -A partStart
while read -r frame part; do
    [[ -z ${partStart[$part]:-} ]] && partStart[$part]=$frame
done < <(sed -n 's/^capture: frame \([0-9]*\), show time [0-9.]* s, part \([1-5]\) of 5.*/\1 \2/p' "$ERR")
for part in 1 2 3 4 5; do
    [[ -n ${partStart[$part]:-} ]] || fail "the progress lines never name part $part"
done
((partStart[1] == 0)) || fail "the lead-in starts at frame ${partStart[1]}, expected 0"

# Every frame of the run is written, numbered from 0 without a gap.
total=$(sed -n 's/^capture: \([0-9]*\) frames in .*/\1/p' "$ERR")
written=$(find "$OUTDIR" -name 'frame_*.png' | wc -l)
((total > 267833 * FPS / 1000)) || fail "the run had $total frames, fewer than the show's 267.833 s at $FPS fps"
((written == total)) || fail "$written frames written, but the run had $total"
last=$(printf 'frame_%06d.png' $((total - 1)))
[[ -f $OUTDIR/frame_000000.png && -f $OUTDIR/$last ]] || fail "frames are not numbered 0 to $((total - 1))"

# frame_at PART SECONDS: the file of the frame SECONDS into part PART.
frame_at() { printf '%s/frame_%06d.png' "$OUTDIR" $((partStart[$1] + $2 * FPS)); }

# expect NAME FILE CONDITION...: each condition is "key<value" or "key>value" on the checker's statistics.
expect() {
    local name=$1 file=$2 stats
    shift 2
    stats=$("$CHECK" frame "$file") || fail "cannot read $file"
    [[ $stats == *"width=320 height=240"* ]] || fail "$name: $file is not 320 x 240: $stats"
    local condition key op limit value
    for condition in "$@"; do
        key=${condition%%[<>]*}
        op=${condition:${#key}:1}
        limit=${condition:${#key}+1}
        value=$(sed -n "s/.* $key=\([0-9.]*\).*/\1/p" <<<"$stats")
        [[ -n $value ]] || fail "$name: no statistic $key"
        if ! awk -v v="$value" -v l="$limit" -v op="$op" 'BEGIN { exit !(op == "<" ? v < l : v > l) }'; then
            fail "$name: $key=$value, expected $op $limit ($(basename "$file"): $stats)"
        fi
    done
    echo "ok: $name"
}

expect "lead-in is black" "$(frame_at 1 3)" black'>0.999'
expect "the clouds part begins white" "$OUTDIR/$(printf 'frame_%06d.png' "${partStart[2]}")" white'>0.99' black'<0.001'
expect "grass grows at the bottom of the clouds part" "$(frame_at 2 54)" green_bottom'>0.02' green_blades'>0.01' green_top'<0.001' black'<0.01'
expect "the pulsing boxes are yellow on white" "$(frame_at 3 12)" yellow'>0.05' white'>0.4' blue'<0.001'
expect "the tiles are blue and yellow walls over a green strip" "$(frame_at 4 23)" blue'>0.05' yellow'>0.001' green'>0.001' white'>0.3'
expect "the finale's ants crawl on white" "$(frame_at 5 2)" dark'>0.2' white'>0.2'
expect "the finale turns white" "$(frame_at 5 8)" white'>0.999'
expect "the finale ends black" "$(frame_at 5 11)" black'>0.999'
expect "the last frame is black" "$OUTDIR/$last" black'>0.999'

sound=$("$CHECK" sound "$OUTDIR/audio.wav" "$BUILD_DIR/data.rulo" $FPS 2>&1) || fail "audio.wav is not what a listener heard: $sound"
echo "$sound"
[[ $sound == *"silent until frame ${partStart[2]} "* ]] || fail "the music did not start on the clouds part's first frame ${partStart[2]}"
[[ $sound == *"; $total frames in all"* ]] || fail "audio.wav does not last the run's $total frames"
echo "PASS: full show captured, $total frames; parts seen in their frames; sound exact from the clouds part on"
