# The keys steer the real program as a video's: read from the X server as a person sees the screen,
# Home and six quick Rights land on show time 60000 with the clouds' sky (the picture start=60000
# gives), Space freezes the picture (two screens a second apart are the same, where playing ones
# differ) and Space again plays on; 1 goes back to the lead-in's black, 2 on to the clouds' sky;
# Escape ends the show while paused. After each key the overlay's timeline is on the screen and
# gone 2 s later; the pause sign stays while paused. With controls=false the same keys do nothing
# but Escape, and nothing is drawn over the show.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
start_xvfb

CLOUDS=(blue'>0.1' green_bottom'>0.05' green_blades'>0.03' green_top'<0.001' black'<0.01')
LEAD_IN=(black'>0.99')
# Paused, the overlay's timeline lies over the grass at the bottom and darkens it by as much as the grass
# is low at that moment: the clouds' sky without the grass.
CLOUDS_PAUSED=(blue'>0.1' green_top'<0.001' black'<0.01')

key() { xdotool key --window "$WIN" "$@" 2>/dev/null || fail "xdotool could not send $*"; }

# share NAME GEOMETRY KIND: the share (0 to 1) of the shot's pixels in GEOMETRY that are light and
# grey (KIND light), as the overlay's pieces are and the clouds' grass and sky are not, or dark (dark).
share() {
    convert "$WORK/$1.png" -crop "$2" +repage -depth 8 txt:- 2>/dev/null | awk -F'[(),]' -v kind="$3" '
        /^[0-9]/ { r = $3; g = $4; b = $5; n++
                   d = (r > g ? r - g : g - r) + (g > b ? g - b : b - g)
                   if (kind == "light" ? r > 120 && d < 24 : r < 120 && g < 120 && b < 120) hit++ }
        END { printf "%.3f", n ? hit / n : 0 }'
}
# yes_no SHARE: yes above 0.8, no under 0.2.
yes_no() { awk -v v="$1" 'BEGIN {print (v > 0.8 ? "yes" : v < 0.2 ? "no" : "unclear:" v)}'; }
# The overlay's pieces in a 640 x 480 picture: the track of the parts (between the marker's reach
# and the ends), the pause sign's two bars and the dark box between them.
TRACK=560x4+40+457
PAUSE_BAR=4x18+29+409
PAUSE_GAP=3x18+35+409
# overlay NAME: "timeline pause" as the shot shows them, each yes or no.
overlay() {
    local pause=no
    [[ $(yes_no "$(share "$1" $PAUSE_BAR light)") == yes && $(yes_no "$(share "$1" $PAUSE_GAP dark)") == yes ]] &&
        pause=yes
    printf '%s %s' "$(yes_no "$(share "$1" $TRACK light)")" $pause
}
# wait_overlay SECONDS WANTED: shots every half second until the overlay is as WANTED ("yes no"...).
wait_overlay() {
    local deadline=$((SECONDS + $1)) seen
    while ((SECONDS < deadline)); do
        shot overlay
        seen=$(overlay overlay)
        [[ $seen == "$2" ]] && return 0
        sleep 0.5
    done
    mkdir -p "$BUILD_DIR/failures" && cp "$WORK/overlay.png" "$BUILD_DIR/failures/overlay-$(date +%s).png"
    fail "the overlay (timeline, pause sign) never was '$2' within $1 s; last seen '$seen'"
}

launch "$BUILD_DIR" fullscreen=false credits=false xres=640 yres=480
wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }

# Quick presses add up from the target of the seek before: 0, then 60 s on.
key Home Right Right Right Right Right Right
wait_screen 20 "$WIN" "${CLOUDS[@]}"
echo "ok: Home and six Rights show the clouds' sky ${SCREEN_AFTER} s after the keys"

# A key shows the timeline over the playing show; 2 s after the seek landed it is gone. Left, so
# that the sky is still as blue when paused below as at 60 s.
key Left
wait_overlay 5 "yes no"
start=$SECONDS
wait_overlay 8 "no no"
((SECONDS - start >= 1)) || fail "the timeline went within a second of being seen"
echo "ok: Left shows the timeline for a moment over the playing show, then it is gone"

changed_in_a_second playing1 playing2
moving=$CHANGED
((moving > 0)) || fail "the playing show's screen did not change in a second"

key space
sleep 0.5
changed_in_a_second paused1 paused2
still=$CHANGED
[[ $still == 0 ]] || fail "paused, the screen changed in a second ($still pixels; $moving while playing)"
stats=$(screen_stats "$WIN") && stats_meet "$stats" "${CLOUDS_PAUSED[@]}" >/dev/null ||
    fail "paused, the screen no longer shows the clouds (${stats:-no statistics})"
echo "ok: paused, two screens a second apart are the same (playing, $moving pixels changed)"
[[ $(overlay paused1) == "yes yes" ]] || fail "just paused, the overlay was '$(overlay paused1)', not the timeline and the pause sign"
sleep 2.5
shot paused3
[[ $(overlay paused3) == *" yes" ]] || fail "paused 4 s, the pause sign had gone"
echo "ok: paused, the timeline and the pause sign are on the screen, the pause sign 4 s on"

key space
sleep 1
shot resumed
resumed=$(differing paused2 resumed)
((resumed > 0)) || fail "after Space again the screen stayed as paused"
wait_screen 10 "$WIN" "${CLOUDS[@]}"
[[ $(overlay resumed) == "yes no" ]] || fail "a second after Space again the overlay was '$(overlay resumed)', not the timeline alone"
wait_overlay 6 "no no"
echo "ok: Space again plays on from the clouds ($resumed pixels changed in a second)"

# Back to the lead-in's black, then on to the clouds by their number: no frame of the time before.
key 1
wait_screen 10 "$WIN" "${LEAD_IN[@]}"
key 2
wait_screen 10 "$WIN" blue'>0.1' black'<0.01'
echo "ok: 1 shows the lead-in's black, 2 the clouds' sky"

# Paused, a seek to the boxes' start, then Escape: it ends the show though no part runs a frame.
key space 3
sleep 8
key Escape
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the paused run with status $APP_STATUS"
echo "ok: Escape ends the show while paused after a seek"

# controls=false: the show as it always was.
launch "$BUILD_DIR" fullscreen=false credits=false xres=640 yres=480 start=60000 controls=false
wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }
wait_screen 20 "$WIN" "${CLOUDS[@]}"
key space 1
sleep 0.5
changed_in_a_second fixed1 fixed2
changed=$CHANGED
[[ $(overlay fixed1) == "no no" ]] || fail "with controls=false, something was drawn over the show: '$(overlay fixed1)'"
((changed > 0)) || fail "with controls=false, Space paused the show"
stats=$(screen_stats "$WIN") && stats_meet "$stats" "${CLOUDS[@]}" >/dev/null ||
    fail "with controls=false, 1 left the clouds (${stats:-no statistics})"
key Escape
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the controls=false run with status $APP_STATUS"
echo "ok: with controls=false Space and 1 do nothing and draw nothing, Escape ends the show"

echo "PASS: the keys pause, resume and seek the show on the screen"
