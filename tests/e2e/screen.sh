# What reaches the screen, read from the X server as a person sees it (not from OpenGL): the real-time
# program at start=60000 shows the clouds' blue sky over the grass in its window, at 640 x 480 and
# 1024 x 768, and over the whole screen in full screen.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
check_tool capture_check
start_xvfb

# The clouds part a minute into the show: mostly sky, the grass at the bottom only, nothing black.
CLOUDS=(blue'>0.1' green_bottom'>0.05' green_blades'>0.03' green_top'<0.001' black'<0.01')

for size in 640x480 1024x768; do
    launch "$BUILD_DIR" fullscreen=false credits=false start=60000 xres=${size%x*} yres=${size#*x}
    wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its window"; }
    [[ $WIN_SIZE == "$size" ]] || fail "the window is $WIN_SIZE, expected $size"
    wait_screen 20 "$WIN" "${CLOUDS[@]}"
    echo "ok: a $size window shows the clouds on the screen ${SCREEN_AFTER} s after it appeared"
    xdotool key --window "$WIN" Escape 2>/dev/null
    wait_exit 20
    ((APP_STATUS == 0)) || fail "Escape ended the $size run with status $APP_STATUS"
done

# Full screen at the screen's own mode: the picture covers the screen.
launch "$BUILD_DIR" fullscreen=true credits=false start=60000 xres=1280 yres=1024
wait_window 30 || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) before showing its full-screen window"; }
wait_screen 20 "$(xwininfo -root | awk '/Window id:/ {print $4}')" "${CLOUDS[@]}"
echo "ok: full screen shows the clouds over the whole screen ${SCREEN_AFTER} s after the window appeared"
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 20
((APP_STATUS == 0)) || fail "Escape ended the full-screen run with status $APP_STATUS"

echo "PASS: the clouds reach the screen, windowed and in full screen"
