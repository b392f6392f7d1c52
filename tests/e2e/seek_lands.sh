# A seek lands on the same picture however the show got there: paused, show time 60000 reached from
# the lead-in by quick presses, from the tiles part, and from further on by seeking back, shows the
# same screen to the pixel, read from the X server as a person sees it. The parts are rebuilt for each
# seek; anything they keep from the run before (the clock they read while built) would show here.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
start_xvfb

CLOUDS=(blue'>0.1' green_bottom'>0.05' black'<0.01')

key() { xdotool key --window "$WIN" "$@" 2>/dev/null || fail "xdotool could not send $*"; }

# settle NAME: once the seek has landed and the transport's timeline has gone, the paused screen
# stands still: two reads a second apart the same, within 30 s.
settle() {
    local deadline=$((SECONDS + 30))
    shot "$1"
    while ((SECONDS < deadline)); do
        sleep 1
        shot "$1.next"
        [[ $(differing "$1" "$1.next") == 0 ]] && return 0
        mv "$WORK/$1.next.png" "$WORK/$1.png"
    done
    fail "the paused screen did not stand still within 30 s ($1)"
}

launch "$BUILD_DIR" fullscreen=false credits=false xres=320 yres=240
wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }
key space

key Home Right Right Right Right Right Right
settle from_lead_in
wait_screen 5 "$WIN" "${CLOUDS[@]}"

key 4
settle at_tiles
key Home Right Right Right Right Right Right
settle from_tiles

key Right Right Right
settle further_on
key Left Left Left
settle seeking_back

for name in from_tiles seeking_back; do
    n=$(differing from_lead_in "$name")
    [[ $n == 0 ]] || fail "show time 60000 reached $name differs from it reached from the lead-in in $n pixels"
done
[[ $(differing from_lead_in further_on) != 0 ]] || fail "the screen 30 s further on is the same as at 60000"
key Escape
wait_exit 15
((APP_STATUS == 0)) || fail "Escape while paused ended the show with status $APP_STATUS"
echo "PASS: paused seeks to show time 60000 from the lead-in, from the tiles and back from 90000 show the same screen"
