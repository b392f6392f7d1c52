# A video made with ffmpeg from one second of the clouds part, in an odd-sized window and under a
# file name full of shell syntax that starts with '-': the name reaches ffmpeg as one plain path; the
# video holds exactly the captured frames, upright, padded to even sides, with the sound of those
# frames. Skipped (status 77) when ffmpeg is not installed.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
    echo "SKIP: ffmpeg is not installed (scripts/setup --video installs it)"
    exit 77
fi
start_xvfb

# Run from a folder of our own so that a relative video name lands there.
RUN=$WORK/run
mkdir -p "$RUN"
ln -s "$BUILD_DIR/data.rulo" "$RUN/data.rulo"
# Through a shell this would run "$(id)" and make a file "pwned"; the show's keys cannot hold blanks.
NAME='-clip;>pwned;$(id)&.mp4'
export TMPDIR=$WORK/tmp
mkdir -p "$TMPDIR"
launch "$RUN" capture="$WORK/frames" video="$NAME" capturefps=10 capturefrom=30000 captureto=31000 xres=321 yres=241
wait_exit 300
((APP_STATUS == 0)) || fail "the video capture ended with status $APP_STATUS"
VIDEO=$RUN/$NAME
[[ -s $VIDEO ]] || fail "no video at '$VIDEO': $(ls -A "$RUN")"
[[ ! -e $RUN/pwned && ! -e $WORK/pwned && ! -e $BUILD_DIR/pwned ]] || fail "the video name was run as a command"
[[ $(ls -A "$RUN" | wc -l) == 2 ]] || fail "stray files beside the video: $(ls -A "$RUN")"
[[ -z $(ls -A "$TMPDIR") ]] || fail "temporary files left behind: $(ls -A "$TMPDIR")"

probe() { ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of default=nw=1:nk=1 "file:$VIDEO"; }
read -r codec width height frames < <(probe v:0 codec_name,width,height,nb_read_frames | tr '\n' ' ')
[[ $codec == h264 ]] || fail "video codec $codec, expected h264"
[[ $width == 322 && $height == 242 ]] || fail "video is ${width}x$height, expected the 321 x 241 window padded to 322 x 242"
((frames == 11)) || fail "video holds $frames frames, expected the 11 captured (30000 to 31000 ms at 10 fps)"
pngs=$(find "$WORK/frames" -name 'frame_*.png' | wc -l)
((pngs == 11)) || fail "$pngs PNG frames beside the video, expected 11"
[[ -f $WORK/frames/frame_000300.png && -f $WORK/frames/frame_000310.png ]] || fail "PNG frames not numbered 300 to 310"
audio=$(probe a:0 duration)
awk -v d="$audio" 'BEGIN { exit !(d > 1.05 && d < 1.2) }' || fail "sound lasts $audio s, expected the frames' 1.1 s"
volume=$(ffmpeg -v info -nostdin -i "file:$VIDEO" -map 0:a:0 -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: \([-0-9.]*\) dB/\1/p')
awk -v v="$volume" 'BEGIN { exit !(v > -45) }' || fail "the video's sound is silent (mean $volume dB)"

# The first video frame is upright: the grass is at the bottom, as in the PNG of the same frame.
ffmpeg -v error -nostdin -i "file:$VIDEO" -frames:v 1 "$WORK/first.png" || fail "cannot read the video's first frame"
stats=$("$CHECK" frame "$WORK/first.png")
bottom=$(sed -n 's/.* green_bottom=\([0-9.]*\).*/\1/p' <<<"$stats")
top=$(sed -n 's/.* green_top=\([0-9.]*\).*/\1/p' <<<"$stats")
awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.02 && t < 0.001) }' || fail "video frame not upright: $stats"
pngStats=$("$CHECK" frame "$WORK/frames/frame_000300.png")
[[ $pngStats == *"green_top=0.0000"* ]] || fail "PNG frame not upright: $pngStats"

echo "PASS: video of 11 frames at 322x242 with sound, upright, under a hostile file name"
