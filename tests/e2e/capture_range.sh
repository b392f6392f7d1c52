# A short capture (capturefrom, captureto) against a capture of the whole show at the same size and
# rate: the frames before capturefrom are run unseen, as start= runs them, so the frames written are
# the whole capture's frames pixel for pixel; the run ends once the frame at captureto is written;
# audio.wav holds the sound of exactly those frames, the same samples as in the whole show's.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
start_xvfb

FPS=10
launch "$BUILD_DIR" capture="$WORK/whole" capturefps=$FPS xres=64 yres=48
wait_exit 300
((APP_STATUS == 0)) || fail "the whole capture ended with status $APP_STATUS, expected 0"

launch "$BUILD_DIR" capture="$WORK/range" capturefps=$FPS xres=64 yres=48 capturefrom=100000 captureto=102000
wait_exit 120
((APP_STATUS == 0)) || fail "the short capture ended with status $APP_STATUS, expected 0"
summary=$(grep '^capture: [0-9]* frames in' "$ERR")
[[ $summary == "capture: 1021 frames in 102.100 s of show time, 21 written to "* ]] ||
    fail "the short capture did not end after its last frame: $summary"
grep -q '^capture: frame [0-9]*, show time [0-9.]* s, part [12] of 5' "$ERR" &&
    fail "frames before capturefrom were run as seen: $(grep '^capture: frame' "$ERR" | head -n 3)"
grep -q '^capture: frame 1000, show time 100.000 s, part 3 of 5$' "$ERR" || fail "the first frame run is not frame 1000"

written=$(find "$WORK/range" -name 'frame_*.png' | sort)
[[ $(wc -l <<<"$written") == 21 && $(head -n 1 <<<"$written") == */frame_001000.png &&
    $(tail -n 1 <<<"$written") == */frame_001020.png ]] || fail "not frames 1000 to 1020: $(echo $written)"
for k in $(seq 1000 1020); do
    name=$(printf 'frame_%06d.png' "$k")
    same=$("$CHECK" same "$WORK/whole/$name" 0 0 "$WORK/range/$name" 0 0 64 48) || fail "cannot compare $name"
    [[ $same == "same: 0 of 3072 pixels differ, by at most 0" ]] || fail "$name differs from the whole show's: $same"
done
echo "ok: frames 1000 to 1020 are the whole capture's, pixel for pixel"

# 2.1 s of sound: the whole show's samples from 100000 ms (sample 4410000) on, byte for byte.
bytes=$((2100 * 441 / 10 * 4))
[[ $(stat -c %s "$WORK/range/audio.wav") == $((44 + bytes)) ]] ||
    fail "audio.wav holds $(stat -c %s "$WORK/range/audio.wav") bytes, expected a header and $bytes"
cmp -s <(tail -c +45 "$WORK/range/audio.wav") <(tail -c +$((44 + 4410000 * 4 + 1)) "$WORK/whole/audio.wav" | head -c $bytes) ||
    fail "audio.wav is not the whole show's sound from 100000 ms"
echo "PASS: capturefrom=100000 captureto=102000 writes the whole capture's 21 frames and their 2.1 s of sound, then ends"
