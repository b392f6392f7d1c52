# bench=true: at the end, one line per part on stdout with the times between drawn frames, each frame's
# work and the show's own share of it; every frame after the first counts once, for the part it shows.
# Run as a capture at 10 frames a second (fast, and every part is reached); the times themselves are
# the machine's.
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
    t='([0-9]+\.[0-9]{2})'
    [[ $line =~ ^bench:\ part\ $part\ ${names[part - 1]}\ frames\ ([0-9]+)\ median\ $t\ ms\ p95\ $t\ ms\ work\ median\ $t\ ms\ p95\ $t\ ms\ own\ median\ $t\ ms\ p95\ $t\ ms$ ]] ||
        fail "not the bench line of part $part: $line"
    n=${BASH_REMATCH[1]}
    ((n > 0)) || fail "no frame times for part $part: $line"
    # A median cannot exceed its 95th percentile, and a frame's own share cannot exceed its work.
    for pair in "2 3" "4 5" "6 7" "6 4" "7 5"; do
        read -r low high <<<"$pair"
        [[ $(printf '%s\n%s\n' "${BASH_REMATCH[low]}" "${BASH_REMATCH[high]}" | sort -g | head -n 1) == "${BASH_REMATCH[low]}" ]] ||
            fail "${BASH_REMATCH[low]} above ${BASH_REMATCH[high]}: $line"
    done
    total=$((total + n))
done
((total == frames - 1)) || fail "the bench counted $total frame times for $frames presented frames, expected $((frames - 1))"
echo "bench: ${lines[*]}"
