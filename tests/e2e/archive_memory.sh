# A data.rulo whose index promises 2,000,000,000 bytes over a 9 MB block of data that inflates to
# 9 MB only (within what deflate could expand to, so the index alone does not give it away) must
# fail with "zlib uncompression failed." without the memory the index promised: the peak resident
# size of the run, read while the error box is up, stays under 300 MB. A memory measure, not a
# timed one; not part of the sanitizer run, whose own memory would swamp it.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
start_xvfb

LIMIT_KB=$((300 * 1024))
dir=$WORK/forged
mkdir "$dir"
/usr/bin/python3 - "$dir/data.rulo" <<'PY' || fail "could not write the forged archive"
import random, sys, zlib
data = random.Random(13).randbytes(9 << 20)  # noise: the block is as large as what it holds
index = b"$$$corvanel$$$v1.0\nEntries=1 Size=2000000000\nentry=rulo_p.mp3 0 1000\n"
with open(sys.argv[1], "wb") as out:
    out.write(index + zlib.compress(data, 1))
PY

launch "$dir" fullscreen=false credits=false
known=""
while :; do
    wait_box 180 "$known"
    [[ $BOX_NAME == *"$TITLE"* ]] || break
    known+=" $BOX"
done
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$APP_PID/status")
[[ -n $peak_kb ]] || fail "could not read the peak memory of rulo_p"
press_until_gone 10 "$BOX" Return
wait_exit 15
((APP_STATUS == 254)) || fail "status $APP_STATUS, expected 254"
grep -q 'zlib uncompression failed.*data.rulo' "$ERR" || fail "stderr does not say 'zlib uncompression failed.'"
echo "peak resident memory: $((peak_kb / 1024)) MB (limit $((LIMIT_KB / 1024)) MB)"
((peak_kb < LIMIT_KB)) || fail "the forged size cost $((peak_kb / 1024)) MB"
echo "PASS: a forged data size fails as a corrupt block, at a peak of $((peak_kb / 1024)) MB"
