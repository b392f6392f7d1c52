# The viewing keys: start, aspect, msaa and vsync. Bad values are refused before anything opens, with
# the key named. A capture from start= skips the earlier frames (not written), draws that part on its
# first frame and records the soundtrack from the matching file time, sample for sample; a start at
# real time plays the music from the matching place, still ends by Escape and by itself. aspect=keep
# at 1280 x 720 shows the 960 x 720 picture between black bands; msaa=4 blends edge colours.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
start_xvfb

# Bad values: in a capture (failures go to stderr) and in a normal run without a display (the box
# falls back to stderr). Status 255, the key and value named, no window.
REFUSED_STATUS=255
for bad in start=abc start=-5 start=267833 start=90s aspect=wide msaa=3 msaa=16 msaa=four vsync=maybe; do
    refused "$bad: expected" capture="$WORK/bad" "$bad"
done
savedDisplay=$DISPLAY
unset DISPLAY
refused "Diver: start=300000: expected a show time in milliseconds from 0 to 267832" fullscreen=false start=300000
export DISPLAY=$savedDisplay

# capture_at NAME ARGS...: a capture of one frame (written) into $WORK/NAME, which then ends.
capture_at() {
    local name=$1
    shift
    launch "$BUILD_DIR" capture="$WORK/$name" "$@"
    wait_exit 300
    ((APP_STATUS == 0)) || fail "the capture $name ended with status $APP_STATUS"
}

# Start in the tiles part at 10 fps: the first frame run from there is frame 1600 and is the only
# one written (captureto); it shows the walls; audio.wav begins there, and the soundtrack in it
# starts at 29078 ms + (160000 - 6000) ms: the clouds part's time, and its music, began at 6000 ms
# (its first frame, frame 61, comes at 6100 ms and starts the music 100 ms in).
capture_at tiles capturefps=10 xres=320 yres=240 start=160000 captureto=160000
written=$(find "$WORK/tiles" -name 'frame_*.png')
[[ $written == "$WORK/tiles/frame_001600.png" ]] || fail "start=160000 wrote $(echo $written) instead of frame_001600.png alone"
grep -q '^capture: frame 1600, show time 160.000 s, part 4 of 5$' "$ERR" || fail "the first frame run is not frame 1600 in the tiles part"
grep -q '^capture: frame [0-9]*, show time [0-9.]* s, part [1-3] of 5' "$ERR" && fail "frames before the start were reported as run"
stats=$("$CHECK" frame "$WORK/tiles/frame_001600.png") || fail "cannot read the tiles frame"
awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } }
     END { exit !(v["blue"] > 0.05 && v["yellow"] > 0.001 && v["white"] > 0.3) }' <<<"$stats" ||
    fail "the first frame after start=160000 does not show the tiles' walls: $stats"
echo "ok: start=160000 draws the tiles' walls first ($stats)"
sound=$("$CHECK" soundat "$WORK/tiles/audio.wav" "$BUILD_DIR/data.rulo") || fail "audio.wav is not the soundtrack: $sound"
[[ $sound == *"(183078.0 ms)"*"after 0 silent"* ]] || fail "audio.wav does not begin at soundtrack time 183078 ms: $sound"
echo "ok: $sound"

# aspect=keep at 1280 x 720 against a plain 960 x 720 window, at the same frame of the finale's ants.
capture_at keep capturefps=10 xres=1280 yres=720 aspect=keep start=258000 captureto=258000
capture_at plain capturefps=10 xres=960 yres=720 start=258000 captureto=258000
keep=$WORK/keep/frame_002580.png
plain=$WORK/plain/frame_002580.png
[[ -f $keep && -f $plain ]] || fail "the aspect captures did not write frame 2580"
for band in "0 0" "1120 0"; do
    stats=$("$CHECK" region "$keep" $band 160 720) || fail "cannot read $keep"
    [[ $stats == *" black=1.0000 "* ]] || fail "aspect=keep: the band at x=${band% *} is not black: $stats"
done
same=$("$CHECK" same "$keep" 160 0 "$plain" 0 0 960 720) || fail "cannot compare the aspect captures"
# The rasteriser may round a few edge pixels differently at another place in the window.
largest=$(sed -n 's/.* by at most \([0-9]*\)$/\1/p' <<<"$same")
[[ -n $largest ]] && ((largest <= 3)) || fail "aspect=keep: the picture between the bands is not the 960 x 720 one: $same"
stats=$("$CHECK" frame "$plain")
awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } } END { exit !(v["dark"] > 0.2 && v["white"] > 0.2) }' \
    <<<"$stats" || fail "the compared frame is not the finale's ants: $stats"
echo "ok: aspect=keep at 1280 x 720: black 160-pixel bands around the 960 x 720 picture ($same)"

# msaa=4: the pulsing boxes' edges gain colours that the same frame without it does not have.
capture_at plainedges capturefps=10 xres=320 yres=240 start=110000 captureto=110000
capture_at msaa capturefps=10 xres=320 yres=240 start=110000 captureto=110000 msaa=4
grep -q '^rulo_p: msaa' "$ERR" && fail "msaa=4 fell back here: $(grep '^rulo_p: msaa' "$ERR")"
fresh=$("$CHECK" newcolours "$WORK/plainedges/frame_001100.png" "$WORK/msaa/frame_001100.png") || fail "cannot compare"
count=$(sed -n 's/^newcolours: \([0-9]*\) .*/\1/p' <<<"$fresh")
((count >= 100)) || fail "msaa=4 gave the boxes' edges no blended colours: $fresh"
echo "ok: msaa=4: $count edge pixels in blended colours"

# Real time from the tiles part with vsync asked for (Xvfb refuses: a line, not a failure): after
# a moment of silence the music heard begins at soundtrack time 29078 + 150000 - 6000 ms, or up to
# the device buffer (93 ms) after it when the stream was moved ahead by what the device holds, and
# Escape ends the run with status 0.
export AUDIO_DRIVER=disk SDL_DISKAUDIOFILE=$WORK/sound.raw
launch "$BUILD_DIR" fullscreen=false credits=false start=150000 vsync=true
unset AUDIO_DRIVER SDL_DISKAUDIOFILE
wait_window 30 || fail "start=150000 ended before showing its window"
deadline=$((SECONDS + 30))
until [[ -s $WORK/sound.raw ]] && (($(stat -c %s "$WORK/sound.raw") > 4 * 44100 * 2)); do
    ((SECONDS < deadline)) || fail "no two seconds of sound within 30 s of the window"
    sleep 0.2
done
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape after start=150000 ended with status $APP_STATUS, expected 0"
grep -q 'vsync=true: the driver does not let the show wait' "$ERR" || fail "no line on the refused vsync: $(cat "$ERR")"
sound=$("$CHECK" soundat "$WORK/sound.raw" "$BUILD_DIR/data.rulo") || fail "the music heard is not the soundtrack: $sound"
# The device plays silence for a moment before the music joins it: where the first sound is.
sample=$(sed -n 's/.* soundtrack sample \([0-9]*\) .* after \([0-9]*\) silent.*/\1 + \2/p' <<<"$sound")
ms=$(((${sample:-0}) * 1000 / 44100))
((ms >= 173078 && ms <= 173078 + 100)) || fail "the music began at $ms ms, expected 173078 ms or up to 100 ms after: $sound"
echo "ok: start=150000 at real time: $sound"

# A start just before the end: the show ends by itself, at once, with status 0.
launch "$BUILD_DIR" fullscreen=false credits=false start=267500
wait_exit 60
((APP_STATUS == 0)) || fail "start=267500 ended with status $APP_STATUS, expected 0"
echo "ok: start=267500 ends by itself"

echo "PASS: start, aspect, msaa and vsync keys"
