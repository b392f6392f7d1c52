# syncreport=true: in a capture (stepped clock, no sound device) the sound output adds nothing, so
# every line's difference is exactly the show time the part switches dropped, which this script
# works out on its own from the capture's progress lines; the end line and the summary follow. In a
# real run (dummy audio driver) closing the window mid-show still gives the end line and the summary.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
require_data
start_xvfb

NUMBER='[+-][0-9]+'
LINE="^sync: (part ([2-5]) of 5|end \(part 5 of 5 at [0-9.]+ s\)) at show time ([0-9.]+) s: music expected at ([0-9.]+) s, heard at ([0-9.]+) s, difference ($NUMBER) ms \(switches dropped ($NUMBER) ms, output ($NUMBER) ms\)$"
millis() { local s=${1/./}; echo $((10#$s)); }

# 10 frames a second keeps the run short and the drops small enough for the music to last the show.
launch "$BUILD_DIR" capture="$WORK/frames" captureto=0 capturefps=10 xres=64 yres=48 syncreport=true
wait_exit 300
((APP_STATUS == 0)) || fail "the capture ended with status $APP_STATUS, expected 0"

# When each part began, from the capture's own progress lines.
declare -A began
while read -r part time; do
    [[ -z ${began[$part]:-} ]] && began[$part]=$(millis "$time")
done < <(sed -En 's/^capture: frame [0-9]+, show time ([0-9.]+) s, part ([1-5]) of 5.*/\2 \1/p' "$ERR")
((${#began[@]} == 5)) || fail "the progress lines name ${#began[@]} parts, expected 5"

durations=(0 6000 91485 38888 119460 12000)
cueFile=(0 0 29078 120563 159451 278911)
dropped=0
lines=0
while IFS= read -r line; do
    [[ $line =~ $LINE ]] || fail "not a full report line: $line"
    part=${BASH_REMATCH[2]:-5}
    show=$(millis "${BASH_REMATCH[3]}")
    expected=$(millis "${BASH_REMATCH[4]}")
    difference=${BASH_REMATCH[6]}
    if [[ -n ${BASH_REMATCH[2]} ]]; then
        ((show == began[$part])) || fail "part $part began at ${began[$part]} ms, the report says $show: $line"
        ((expected == cueFile[part])) || fail "part $part should expect the music at ${cueFile[$part]} ms: $line"
        # The music starts with part 2; each later switch drops what the part before ran past its duration.
        ((part > 2)) && dropped=$((dropped + began[$part] - began[$((part - 1))] - durations[part - 1]))
    fi
    ((difference == dropped)) || fail "difference $difference ms, but the switches dropped $dropped ms: $line"
    ((${BASH_REMATCH[7]} == dropped && ${BASH_REMATCH[8]} == 0)) || fail "the dropped and output shares are wrong: $line"
    lines=$((lines + 1))
    echo "ok: $line"
done < <(grep '^sync: \(part\|end\)' "$ERR")
((lines == 5)) || fail "$lines report lines, expected 4 switches and the end"
((dropped > 0)) || fail "at 10 frames a second the switches must drop some time"
summary=$(grep '^sync: largest' "$ERR")
[[ $summary == "sync: largest difference +$dropped ms, final +$dropped ms" ]] || fail "wrong summary: $summary"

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
grep -Eq "^sync: part 2 of 5 at show time [0-9.]+ s: music expected at 29.078 s, heard at [0-9.]+ s, difference $NUMBER ms \(switches dropped \+0 ms, output $NUMBER ms\)$" "$ERR" ||
    fail "no report line at the start of the music"
grep -Eq "^sync: end \(part 2 of 5 at [0-9.]+ s\) at show time .* heard at .*" "$ERR" || fail "no end line after closing"
grep -Eq "^sync: largest difference $NUMBER ms, final $NUMBER ms$" "$ERR" || fail "no summary after closing"
grep '^sync:' "$ERR"

echo "PASS: sync report exact in a capture (the output adds 0 ms), and printed in a real run"
