# Shared by the cases whose captures meet trouble, on top of common.bash (and check_tool
# capture_check): what a capture left behind must be whole, and how far it got.

# pngs_whole DIR: every frame_*.png in DIR decodes whole (our decoder, and pngcheck when installed)
# and nothing half-written is left; prints how many there are.
pngs_whole() {
    local dir=$1 count
    [[ -z $(find "$dir" -name '*.part' | head -n1) ]] || fail "unfinished files left in $dir: $(find "$dir" -name '*.part')"
    count=$(find "$dir" -name 'frame_*.png' | wc -l)
    if ((count > 0)); then
        find "$dir" -name 'frame_*.png' -print0 | xargs -0 "$CHECK" frame >/dev/null ||
            fail "a PNG in $dir does not decode"
        if command -v pngcheck >/dev/null; then
            find "$dir" -name 'frame_*.png' -print0 | xargs -0 pngcheck -q >"$WORK/pngcheck" 2>&1 ||
                fail "pngcheck finds damaged PNGs: $(head -n3 "$WORK/pngcheck")"
        fi
    fi
    echo "$count"
}

# wav_true WAV: the header's sizes are those of the file, in whole 16-bit stereo frames; prints
# the sample frames it holds.
wav_true() {
    local wav=$1 size data riff
    size=$(stat -c %s "$wav") || fail "no $wav"
    data=$(od -An -tu4 -j40 -N4 "$wav" | tr -d ' ')
    riff=$(od -An -tu4 -j4 -N4 "$wav" | tr -d ' ')
    ((data == size - 44 && riff == size - 8)) || fail "$wav: header says $data bytes of sound (RIFF $riff), the file holds $((size - 44))"
    ((data % 4 == 0)) || fail "$wav: $data bytes is not a whole number of sample frames"
    echo $((data / 4))
}

summary_written() { sed -n 's/^capture: [0-9]* frames in .*, \([0-9]*\) written.*/\1/p' "$ERR"; }
summary_frames() { sed -n 's/^capture: \([0-9]*\) frames in .*/\1/p' "$ERR"; }

# wait_written DIR N: until N frames are in DIR (fails if rulo_p ends first).
wait_written() {
    local i
    for i in $(seq 600); do
        (($(find "$1" -name 'frame_*.png' 2>/dev/null | wc -l) >= $2)) && return 0
        kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended before writing $2 frames"
        sleep 0.1
    done
    fail "fewer than $2 frames written in 60 s"
}
