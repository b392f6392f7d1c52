# syncreport=true: in a capture (stepped clock, no sound device) the sound output adds nothing and
# each part's time begins where the one before ran out, so every line reads a difference of 0 at
# 10 frames a second, with each part's time taken from the capture's own progress lines; the end
# line and the summary follow. In a real run (dummy audio driver) closing the window mid-show still
# gives the end line and the summary.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
require_data
start_xvfb

NUMBER='[+-][0-9]+'
LINE="^sync: (part ([2-5]) of 5|end \(part 5 of 5 at ([0-9.]+) s\)) at show time ([0-9.]+) s: music expected at ([0-9.]+) s, heard at ([0-9.]+) s, difference ($NUMBER) ms \(latency ([0-9]+) ms, clock slewed ($NUMBER) ms, corrections ([0-9]+)\)$"
millis() { local s=${1/./}; echo $((10#$s)); }

# 10 frames a second keeps the run short and its frames coarse: a part switch falls mid-frame.
launch "$BUILD_DIR" capture="$WORK/frames" capturefps=10 xres=64 yres=48 syncreport=true
wait_exit 300
((APP_STATUS == 0)) || fail "the capture ended with status $APP_STATUS, expected 0"

# When each part's first frame came, from the capture's own progress lines.
declare -A began
while read -r part time; do
    [[ -z ${began[$part]:-} ]] && began[$part]=$(millis "$time")
done < <(sed -En 's/^capture: frame [0-9]+, show time ([0-9.]+) s, part ([1-5]) of 5.*/\2 \1/p' "$ERR")
((${#began[@]} == 5)) || fail "the progress lines name ${#began[@]} parts, expected 5"

# Each part's time 0 is the show time where the durations before it add up to.
partStart=(0 0 6000 97485 136373 255833)
cueFile=(0 0 29078 120563 159451 278911)
lines=0
while IFS= read -r line; do
    [[ $line =~ $LINE ]] || fail "not a full report line: $line"
    part=${BASH_REMATCH[2]:-5}
    show=$(millis "${BASH_REMATCH[4]}")
    expected=$(millis "${BASH_REMATCH[5]}")
    if [[ -n ${BASH_REMATCH[2]} ]]; then
        ((show == began[$part])) || fail "part $part began at ${began[$part]} ms, the report says $show: $line"
    else
        (($(millis "${BASH_REMATCH[3]}") == show - partStart[5])) || fail "the finale's time is not the show's: $line"
    fi
    ((expected == cueFile[part] + show - partStart[part])) ||
        fail "part $part should expect the music at ${cueFile[$part]} ms + its time: $line"
    [[ ${BASH_REMATCH[7]} == +0 && ${BASH_REMATCH[8]} == 0 && ${BASH_REMATCH[9]} == +0 && ${BASH_REMATCH[10]} == 0 ]] ||
        fail "a capture must read 0 (no latency, no slewing, no correction): $line"
    lines=$((lines + 1))
    echo "ok: $line"
done < <(grep '^sync: \(part\|end\)' "$ERR")
((lines == 5)) || fail "$lines report lines, expected 4 switches and the end"
summary=$(grep '^sync: largest' "$ERR")
[[ $summary == "sync: largest difference +0 ms, final +0 ms; corrections 0 (0 ms skipped), clock slewed +0 ms" ]] ||
    fail "wrong summary: $summary"

# A real run, closed once the music has begun: its line, the end line and the summary are there.
launch "$BUILD_DIR" fullscreen=false credits=false xres=160 yres=120 syncreport=true
wait_window 30 || fail "rulo_p ended before showing its window"
for i in $(seq 300); do
    grep -q '^sync: part 2 of 5' "$ERR" && break
    kill -0 "$APP_PID" 2>/dev/null || fail "rulo_p ended before the clouds part"
    sleep 0.1
done
kill -TERM "$APP_PID"
wait_exit 20
((APP_STATUS == 0)) || fail "closing ended the run with status $APP_STATUS, expected 0"
grep -Eq "^sync: part 2 of 5 at show time [0-9.]+ s: music expected at (29|30)\.[0-9]{3} s, heard at [0-9.]+ s, difference $NUMBER ms \(latency [0-9]+ ms, clock slewed $NUMBER ms, corrections [0-9]+\)$" "$ERR" ||
    fail "no report line at the start of the music"
grep -Eq "^sync: end \(part 2 of 5 at [0-9.]+ s\) at show time .* heard at .*" "$ERR" || fail "no end line after closing"
grep -Eq "^sync: largest difference $NUMBER ms, final $NUMBER ms; corrections [0-9]+ \([0-9]+ ms skipped\), clock slewed $NUMBER ms$" "$ERR" ||
    fail "no summary after closing"
grep '^sync:' "$ERR"

echo "PASS: sync report reads 0 at every line of a 10 fps capture, and is printed in a real run"
