# Sizes read from a file must not cost the memory they promise before the data is there. Two forged
# files, each within what deflate could expand to (so the numbers alone do not give them away):
# a data.rulo whose index promises 2,000,000,000 bytes over a 9 MB block that inflates to 9 MB, and
# a loose sprite whose header promises 16384 x 16000 pixels (1 GB) over 1.3 MB of rows. Each run
# fails with the generic box, and its peak resident size, read while the box is up, stays under
# 300 MB. A memory measure, not a timed one; not part of the sanitizer run, whose own memory would
# swamp it.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/exit_paths.bash"
start_xvfb

[[ -f $BUILD_DIR/data.rulo ]] || fail "$BUILD_DIR lacks data.rulo (the data target makes it)"
LIMIT_KB=$((300 * 1024))

# peak_under_box WHAT DIR CAUSE_REGEX: runs the show in DIR up to its error box and checks the peak.
peak_under_box() {
    launch "$2" fullscreen=false credits=false
    local peak_kb
    wait_error_box 180
    peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$APP_PID/status")
    [[ -n $peak_kb ]] || fail "$1: could not read the peak memory of rulo_p"
    press_until_gone 10 "$BOX" Return
    wait_exit 15
    ((APP_STATUS == 254)) || fail "$1: status $APP_STATUS, expected 254"
    grep -qE -- "$3" "$ERR" || fail "$1: stderr does not say '$3'"
    echo "$1: peak resident memory $((peak_kb / 1024)) MB (limit $((LIMIT_KB / 1024)) MB)"
    ((peak_kb < LIMIT_KB)) || fail "$1: the forged size cost $((peak_kb / 1024)) MB"
}

archive=$WORK/archive
mkdir "$archive"
/usr/bin/python3 - "$archive/data.rulo" <<'PY' || fail "could not write the forged archive"
import random, sys, zlib
data = random.Random(13).randbytes(9 << 20)  # noise: the block is as large as what it holds
index = b"$$$corvanel$$$v1.0\nEntries=1 Size=2000000000\nentry=rulo_p.mp3 0 1000\n"
with open(sys.argv[1], "wb") as out:
    out.write(index + zlib.compress(data, 1))
PY
peak_under_box "a data.rulo that declares 2 GB over 9 MB" "$archive" 'zlib uncompression failed.*data.rulo'

sprite=$WORK/sprite
mkdir -p "$sprite/data/small_ants"
cp "$BUILD_DIR/data.rulo" "$sprite/"
/usr/bin/python3 - "$sprite/data/small_ants/frame1.png" <<'PY' || fail "could not write the forged sprite"
import random, struct, sys, zlib
width, height, rows = 16384, 16000, 20
noise = random.Random(7)
raw = b"".join(b"\0" + noise.randbytes(width * 4) for _ in range(rows))  # 20 rows of 16000
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
              chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))
PY
peak_under_box "a sprite that declares 16384 x 16000 pixels over 20 rows" "$sprite" 'frame1\.png'

echo "PASS: forged sizes fail as broken data, each run under $((LIMIT_KB / 1024)) MB at its peak"
