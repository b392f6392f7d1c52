# The keys steer the Windows program as they do the Linux one, through its keyboard hook under Wine,
# and the screen read from the X server shows it: Space freezes the picture (two reads a second apart
# are the same), 1 goes to the lead-in's black and six Rights on to the clouds' sky at 60 s while
# paused (a paused seek shows its target), Space plays on (the picture moves again), Escape ends the
# show with 0.
#   keys.sh RULO_P.EXE LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
source "$(dirname "$0")/lib/wine.bash"
check_tool capture_check
start_xvfb
start_pulse

CLOUDS=(blue'>0.1' black'<0.01')
# The lead-in is black; the paused overlay (the timeline and the pause sign) covers a little of it.
LEAD_IN=(black'>0.9' blue'<0.001')

new_prefix keys
launch "$EXE_DIR" fullscreen=false credits=false start=60000 xres=640 yres=480
wait_show 60
wait_screen 60 "$WIN" "${CLOUDS[@]}"

# The click gives the window the keyboard (there is no window manager); then the keys go to it.
press_in_window "$WIN" space
sleep 3
changed_in_a_second paused1 paused2
still=$CHANGED
[[ $still == 0 ]] || fail "after Space the screen changed in a second ($still pixels): not paused"
echo "ok: Space pauses: two screens a second apart are the same"

xdotool key 1 2>/dev/null
wait_screen 30 "$WIN" "${LEAD_IN[@]}"
echo "ok: 1 while paused shows the lead-in's black ${SCREEN_AFTER} s after the key"
xdotool key Right Right Right Right Right Right 2>/dev/null
wait_screen 30 "$WIN" "${CLOUDS[@]}"
echo "ok: six Rights while paused show the clouds' sky at 60 s ${SCREEN_AFTER} s after the keys"

xdotool key space 2>/dev/null
sleep 4
changed_in_a_second playing1 playing2
moving=$CHANGED
((moving > 0)) || fail "after Space again the screen stood still for a second: not playing"
echo "ok: Space again plays on ($moving pixels changed in a second)"

xdotool key Escape 2>/dev/null
wait_exit 30
expect_status 0 "Escape after the keys"
echo "PASS: the keys pause, seek and play on in the Windows program, on the screen"
