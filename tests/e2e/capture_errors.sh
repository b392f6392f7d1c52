# Capture runs that go wrong or are cut short: bad keys and a missing ffmpeg are refused before the
# window opens, with a message on stderr (never a box nobody could close); Escape during a capture
# ends with status 0 and leaves a complete audio.wav for the frames that were run.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
require_data
start_xvfb

refused "capturefps=abc" capture="$WORK/a" capturefps=abc
refused "capturefps=0" capture="$WORK/a" capturefps=0
refused "captureto=100 comes before capturefrom=200" capture="$WORK/a" capturefrom=200 captureto=100
refused "capturefrom=-5" video="$WORK/a.mp4" capturefrom=-5

# No ffmpeg on PATH: a clear message that names it and how to install it, and no video file.
: >"$ERR"
(cd "$BUILD_DIR" && exec env PATH=/var/empty SDL_AUDIODRIVER=dummy "$EXE" video="$WORK/clip.mp4") >"$OUT" 2>"$ERR" &
APP_PID=$!
wait_exit 20
((APP_STATUS != 0)) || fail "video= without ffmpeg ended with status 0"
grep -q "needs ffmpeg" "$ERR" || fail "no word of the missing ffmpeg: $(cat "$ERR")"
grep -q "scripts/setup --video" "$ERR" || fail "the message does not say how to install ffmpeg: $(cat "$ERR")"
[[ ! -e $WORK/clip.mp4 ]] || fail "a video file was left behind"
echo "ok: missing ffmpeg -> $(head -n1 "$ERR")"

# Escape while capturing: status 0 through the quit command's exit, and a WAV whose header covers
# exactly the frames that were run (the exit path finishes the capture too).
launch "$BUILD_DIR" capture="$WORK/escaped" capturefps=60 xres=320 yres=240
wait_window 30 || fail "the capture ended before its window was seen"
# The window opens before the parts are built; press Escape once frames are being made.
for i in $(seq 300); do
    grep -q '^capture: frame 0,' "$ERR" && break
    sleep 0.1
done
sleep 1
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 30
((APP_STATUS == 0)) || fail "Escape ended the capture with status $APP_STATUS, expected 0"
frames=$(sed -n 's/^capture: \([0-9]*\) frames in .*/\1/p' "$ERR")
[[ -n $frames ]] || fail "no summary after Escape: $(tail -n 3 "$ERR")"
((frames < 267833 * 60 / 1000)) || fail "Escape did not cut the show short ($frames frames)"
wav=$WORK/escaped/audio.wav
size=$(stat -c %s "$wav")
expected=$((44 + (frames * 1000 / 60) * 441 / 10 * 4))
((size == expected)) || fail "audio.wav has $size bytes, expected $expected for $frames frames"
dataSize=$(od -An -tu4 -j40 -N4 "$wav" | tr -d ' ')
((dataSize == size - 44)) || fail "audio.wav's header says $dataSize bytes of sound, the file holds $((size - 44))"
pngs=$(find "$WORK/escaped" -name 'frame_*.png' | wc -l)
((pngs == frames)) || fail "$pngs frames written after Escape, $frames were run"
echo "ok: Escape after $frames frames, audio.wav complete"

echo "PASS: bad capture keys and a missing ffmpeg refused with clear messages; Escape leaves a complete capture"
