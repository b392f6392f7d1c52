# The Windows program's music in step: a real-time run under Wine from 90 s of show time to its end,
# its sound through waveOut into a private PulseAudio null sink (a sound card's pace, in real time),
# with syncreport=true. At every part switch what is heard must be within 40 ms of what the pictures
# expect. The end line is shown, not judged: the music fades out there.
#   sync.sh RULO_P.EXE LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
source "$(dirname "$0")/lib/wine.bash"
start_xvfb
start_pulse
new_prefix sync
LIMIT_MS=${SYNC_LIMIT_MS:-40}

launch "$EXE_DIR" fullscreen=false credits=false xres=320 yres=240 start=90000 syncreport=true
wait_show 60
wait_exit 240
expect_status 0 "the run from 90 s"
grep '^sync:' "$ERR" || fail "no sync report on stderr"

NUMBER='[+-][0-9]+'
LINE="^sync: part ([3-5]) of 5 at show time [0-9.]+ s: music expected at [0-9.]+ s, heard at [0-9.]+ s, difference ($NUMBER) ms \(latency ([0-9]+) ms"
lines=0
largest=0
while IFS= read -r line; do
    [[ $line =~ $LINE ]] || continue
    difference=${BASH_REMATCH[2]}
    magnitude=${difference#[+-]}
    ((10#$magnitude <= LIMIT_MS)) || fail "heard ${difference} ms off the pictures, more than $LIMIT_MS: $line"
    ((10#$magnitude > largest)) && largest=$((10#$magnitude))
    latency=${BASH_REMATCH[3]}
    lines=$((lines + 1))
done < <(grep '^sync: part' "$ERR")
((lines == 3)) || fail "$lines switch lines, expected parts 3, 4 and 5"
echo "PASS: the music in step under Wine: 3 part switches within ${largest} ms (limit $LIMIT_MS)," \
    "waveOut's latency as measured ${latency} ms"
