# bench=true: at the end, one line per part on stdout with the frame times between presented frames;
# every presented frame after the first counts once, for the part it shows. Run as a capture at 10
# frames a second (fast, and every part is reached); the times themselves are the machine's.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
require_data
start_xvfb

launch "$BUILD_DIR" capture="$WORK/frames" capturefps=10 xres=64 yres=48 bench=true
wait_exit 300
((APP_STATUS == 0)) || fail "the capture ended with status $APP_STATUS, expected 0"

frames=$(sed -En 's/^capture: ([0-9]+) frames in .*/\1/p' "$ERR")
[[ -n $frames ]] || fail "no capture summary on stderr"
names=(lead-in clouds boxes tiles finale)
mapfile -t lines < <(grep '^bench: ' "$OUT")
((${#lines[@]} == 5)) || fail "${#lines[@]} bench lines on stdout, expected 5: ${lines[*]}"
total=0
for part in 1 2 3 4 5; do
    line=${lines[part - 1]}
    [[ $line =~ ^bench:\ part\ $part\ ${names[part - 1]}\ frames\ ([0-9]+)\ median\ ([0-9]+\.[0-9]{2})\ ms\ p95\ ([0-9]+\.[0-9]{2})\ ms$ ]] ||
        fail "not the bench line of part $part: $line"
    n=${BASH_REMATCH[1]}
    ((n > 0)) || fail "no frame times for part $part: $line"
    # The median cannot exceed the 95th percentile.
    [[ $(printf '%s\n%s\n' "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}" | sort -g | head -n 1) == "${BASH_REMATCH[2]}" ]] ||
        fail "median above p95: $line"
    total=$((total + n))
done
((total == frames - 1)) || fail "the bench counted $total frame times for $frames presented frames, expected $((frames - 1))"
echo "bench: ${lines[*]}"
