# Captures that meet trouble, each made to happen for real: a terminal's Ctrl-C (SIGINT to the whole
# process group, ffmpeg included) during video=, SIGTERM during capture=, a file system that fills
# up under capture= and under video=, and targets that cannot be written (a read-only mount, a
# folder without write permission for an ordinary user, a file where the folder should be). What
# was captured is kept whole (every PNG decodes, audio.wav's header says what it holds, the video
# plays up to where it stopped), no damaged file is left behind, a cut-short run says so with
# status 130 or 143, and each failure names the file and the system's reason. The file system
# cases need root (mount); without it they use a file size limit instead, and say so.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/capture_files.bash"
check_tool capture_check
start_xvfb

HAVE_FFMPEG=0
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null && HAVE_FFMPEG=1
MOUNTS=()
unmount_all() {
    local m
    for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null; done
}
trap 'unmount_all; cleanup' EXIT

# small_fs DIR SIZE [OPTIONS]: a tmpfs of SIZE at DIR; false where mounting is not allowed.
small_fs() {
    mkdir -p "$1"
    mount -t tmpfs -o "size=$2${3:+,$3}" tmpfs "$1" 2>/dev/null || return 1
    MOUNTS+=("$1")
}

RUN=$WORK/run
mkdir -p "$RUN"
ln -s "$BUILD_DIR/data.rulo" "$RUN/data.rulo"
export TMPDIR=$WORK/tmp
mkdir -p "$TMPDIR"

# ---- Ctrl-C in a terminal during video=: SIGINT to the whole process group ----
if ((HAVE_FFMPEG)); then
    : >"$ERR"
    # A session of its own, as a terminal's job is: rulo_p leads its process group, and whatever it
    # starts in that group receives the group's signal too.
    setsid bash -c 'cd "$1" && shift && exec env SDL_AUDIODRIVER=dummy "$@"' _ "$RUN" "$EXE" capture="$WORK/cut" \
        video=clip.mp4 capturefps=10 capturefrom=30000 xres=320 yres=240 >"$OUT" 2>"$ERR" &
    APP_PID=$!
    wait_written "$WORK/cut" 40
    [[ $(ps -o pgid= -p "$APP_PID" | tr -d ' ') == "$APP_PID" ]] || fail "rulo_p does not lead a process group of its own"
    encoder=$(pgrep -P "$APP_PID" -x ffmpeg | head -n1)
    [[ -n $encoder ]] || fail "no ffmpeg running under rulo_p"
    kill -INT -- "-$APP_PID"
    wait_exit 60
    ((APP_STATUS == 130)) || fail "SIGINT to the group ended the video capture with status $APP_STATUS, expected 130"
    grep -q '^capture: cut short by SIGINT' "$ERR" || fail "nothing says the capture was cut short"
    written=$(summary_written)
    pngs=$(pngs_whole "$WORK/cut")
    ((pngs == written && written >= 40)) || fail "$pngs PNGs whole, the summary says $written written"
    total=$(summary_frames)
    sound=$(wav_true "$WORK/cut/audio.wav")
    # The sound of every frame run from the first one written (frame 300, at 30 s) on.
    ((sound == total * 100 * 441 / 10 - 30000 * 441 / 10)) || fail "audio.wav holds $sound sample frames for frames 300 to $((total - 1))"
    [[ -s $RUN/clip.mp4 ]] || fail "no video after SIGINT to the group: $(tail -n 3 "$ERR")"
    frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$RUN/clip.mp4")
    ((frames == written)) || fail "the video holds $frames frames, $written were written"
    audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of default=nw=1:nk=1 "$RUN/clip.mp4")
    awk -v d="$audio" -v n="$written" 'BEGIN { exit !(d > n / 10 - 0.05 && d < n / 10 + 0.1) }' ||
        fail "the video's sound lasts $audio s for $written frames at 10 fps"
    [[ $(ls -A "$RUN" | sort | tr '\n' ' ') == "clip.mp4 data.rulo " ]] || fail "stray files beside the video: $(ls -A "$RUN")"
    [[ -z $(ls -A "$TMPDIR") ]] || fail "temporary files left behind: $(ls -A "$TMPDIR")"
    echo "ok: SIGINT to the process group: status 130, $written frames, a playable video of $frames frames with $audio s of sound"
    rm -f "$RUN/clip.mp4"
else
    echo "skipped: SIGINT during video= (ffmpeg is not installed)"
fi

# ---- SIGTERM during capture= ----
launch "$BUILD_DIR" capture="$WORK/term" capturefps=10 capturefrom=30000 xres=320 yres=240
wait_written "$WORK/term" 30
kill -TERM "$APP_PID"
wait_exit 60
((APP_STATUS == 143)) || fail "SIGTERM ended the capture with status $APP_STATUS, expected 143"
grep -q '^capture: cut short by SIGTERM' "$ERR" || fail "nothing says the capture was cut short"
written=$(summary_written)
pngs=$(pngs_whole "$WORK/term")
((pngs == written)) || fail "$pngs PNGs whole, the summary says $written written"
total=$(summary_frames)
sound=$(wav_true "$WORK/term/audio.wav")
((sound == total * 100 * 441 / 10 - 30000 * 441 / 10)) || fail "audio.wav holds $sound sample frames for frames 300 to $((total - 1))"
echo "ok: SIGTERM: status 143, $written frames whole, audio.wav true to its $sound sample frames"

# ---- SIGKILL, which allows no cleanup: every frame_*.png there is whole (at most one .part beside
# them), and audio.wav's header speaks of all but at most the last second of what it holds ----
launch "$BUILD_DIR" capture="$WORK/killed" capturefps=10 capturefrom=30000 xres=320 yres=240
wait_written "$WORK/killed" 30
kill -KILL "$APP_PID"
wait_exit 10
parts=$(find "$WORK/killed" -name '*.part' | wc -l)
((parts <= 1)) || fail "$parts unfinished frames after SIGKILL"
find "$WORK/killed" -name '*.part' -delete
pngs=$(pngs_whole "$WORK/killed")
wav=$WORK/killed/audio.wav
size=$(stat -c %s "$wav")
data=$(od -An -tu4 -j40 -N4 "$wav" | tr -d ' ')
((data % 4 == 0 && data <= size - 44 && data >= size - 44 - 2 * 44100 * 4)) ||
    fail "after SIGKILL audio.wav's header says $data bytes of sound, the file holds $((size - 44))"
echo "ok: SIGKILL: $pngs frames whole, audio.wav's header speaks of $data of its $((size - 44)) bytes of sound"

# ---- a file system that fills up ----
# full_disk_capture DIR REASON: a capture into DIR that must fail for lack of room.
full_disk_capture() {
    local dir=$1 reason=$2 written pngs
    launch "$BUILD_DIR" capture="$dir" capturefps=10 capturefrom=30000 xres=320 yres=240
    wait_exit 120
    ((APP_STATUS == 255)) || fail "a full disk ended the capture with status $APP_STATUS, expected 255"
    grep -qE "^rulo_p: Cannot write the (PNG|sound) file '$dir/[a-z_0-9]+\.(png|wav)': $reason" "$ERR" ||
        fail "no message naming the file and '$reason': $(grep '^rulo_p' "$ERR")"
    ! grep -q 'Write Error' "$ERR" || fail "libpng's 'Write Error' reached the user"
    written=$(summary_written)
    pngs=$(pngs_whole "$dir")
    ((pngs == written)) || fail "$pngs PNGs whole, the summary says $written written"
    wav_true "$dir/audio.wav" >/dev/null
    echo "ok: a full disk under capture=: $written frames whole, audio.wav true, $(grep -m1 '^rulo_p' "$ERR")"
}
if small_fs "$WORK/full" 2m; then
    full_disk_capture "$WORK/full/frames" "No space left on device"
else
    echo "note: no tmpfs can be mounted here: a file size limit (ulimit -f) stands in for the full disk"
    (ulimit -f 2048 && full_disk_capture "$WORK/limited" "File too large") || exit 1
fi

# video=: ffmpeg writes beside the target under a name of its own; the target is made only whole.
if ((HAVE_FFMPEG)) && small_fs "$WORK/fullvideo" 64k; then
    launch "$RUN" video="$WORK/fullvideo/clip.mp4" capturefps=25 capturefrom=30000 captureto=36000 xres=320 yres=240
    wait_exit 120
    ((APP_STATUS == 255)) || fail "a full disk under video= ended with status $APP_STATUS, expected 255"
    grep -q "^rulo_p: ffmpeg failed (status [0-9]*) to write the video '$WORK/fullvideo/clip.mp4'" "$ERR" ||
        fail "no message naming the video: $(grep -A3 '^rulo_p' "$ERR")"
    grep -q 'No space left on device' "$ERR" || fail "the reason is not given: $(grep -A3 '^rulo_p' "$ERR")"
    [[ -z $(ls -A "$WORK/fullvideo") ]] || fail "files left where the video was to go: $(ls -A "$WORK/fullvideo")"
    [[ -z $(ls -A "$TMPDIR") ]] || fail "temporary files left behind: $(ls -A "$TMPDIR")"
    echo "ok: a full disk under video=: nothing left at the target, $(grep -m1 'No space' "$ERR" | sed 's/^ *//')"
else
    echo "skipped: a full disk under video= (needs ffmpeg and a tmpfs mount)"
fi

# ---- targets that cannot be written: refused before the show starts, with the system's reason ----
touch "$WORK/afile"
refused "capture=$WORK/afile: '$WORK/afile' is a file, not a folder" capture="$WORK/afile"
refused "capture=$WORK/afile/frames: '$WORK/afile' is a file, not a folder" capture="$WORK/afile/frames"
refused "video=$WORK/afile/clip.mp4: '$WORK/afile' is a file, not a folder" video="$WORK/afile/clip.mp4"
if small_fs "$WORK/ro" 1m ro; then
    refused "capture=$WORK/ro/frames: cannot make the folder '$WORK/ro/frames': Read-only file system" capture="$WORK/ro/frames"
    refused "capture=$WORK/ro: cannot write in the folder '$WORK/ro': Read-only file system" capture="$WORK/ro"
    if ((HAVE_FFMPEG)); then
        refused "video=$WORK/ro/clip.mp4: cannot write in the folder '$WORK/ro': Read-only file system" video="$WORK/ro/clip.mp4"
    fi
else
    echo "skipped: a read-only mount (mounting is not allowed here)"
fi
# Permission bits stop an ordinary user only (root writes anyway): the case runs as 'nobody' when
# this script runs as root, and as its own user otherwise.
mkdir -p "$WORK/locked"
chmod 755 "$WORK" "$WORK/locked"
AS_USER=()
((EUID == 0)) && command -v runuser >/dev/null && AS_USER=(runuser -u nobody --)
if ((EUID != 0)) || ((${#AS_USER[@]})); then
    ((EUID != 0)) && chmod 555 "$WORK/locked"
    RULO_LAUNCHER="${AS_USER[*]}" refused "capture=$WORK/locked/frames: cannot make the folder '$WORK/locked/frames': Permission denied" \
        capture="$WORK/locked/frames"
    if ((HAVE_FFMPEG)); then
        RULO_LAUNCHER="${AS_USER[*]}" refused "video=$WORK/locked/clip.mp4: cannot write in the folder '$WORK/locked': Permission denied" \
            video="$WORK/locked/clip.mp4"
    fi
    chmod 755 "$WORK/locked"
else
    echo "skipped: a folder without write permission (root, and no runuser to become another user)"
fi

echo "PASS: cut short by signals, full disks and unwritable targets: captures kept whole, reasons given"
