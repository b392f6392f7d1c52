# What the Windows program puts on the screen under Wine, read from the X server as a person sees it
# (OpenGL's own buffer may hold a picture that never reaches the screen): the real-time program at
# start=60000 shows the clouds' blue sky over the grass in a window at 640 x 480 and 1024 x 768, and
# in full screen at both sizes in Wine's virtual desktop. Each case says how long after launch the
# picture was first seen.
#   screen.sh RULO_P.EXE LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
source "$(dirname "$0")/lib/wine.bash"
check_tool capture_check
start_xvfb
start_pulse

# The clouds part a minute into the show: mostly sky, the grass at the bottom only, nothing black.
CLOUDS=(blue'>0.1' green_bottom'>0.05' green_blades'>0.03' green_top'<0.001' black'<0.01')

new_prefix screen
for size in 640x480 1024x768; do
    launched=$SECONDS
    launch "$EXE_DIR" fullscreen=false credits=false start=60000 xres=${size%x*} yres=${size#*x}
    wait_show 60
    [[ $WIN_SIZE == "$size" ]] || fail "the window's picture is $WIN_SIZE, expected $size"
    wait_screen 60 "$WIN" "${CLOUDS[@]}"
    echo "ok: a $size window shows the clouds on the screen $((SECONDS - launched)) s after launch"
    press_in_window "$WIN" Escape
    wait_exit 30
    expect_status 0 "Escape in the $size window"
done

new_prefix screen-desktop
use_desktop
for size in 640x480 1024x768; do
    launched=$SECONDS
    launch "$EXE_DIR" fullscreen=true credits=false start=60000 xres=${size%x*} yres=${size#*x}
    wait_desktop "$size" "full screen at $size"
    wait_screen 60 "$(desktop_window)" "${CLOUDS[@]}"
    echo "ok: full screen at $size shows the clouds over Wine's desktop $((SECONDS - launched)) s after launch"
    press_in_desktop Escape
    wait_exit 30
    expect_status 0 "Escape in full screen at $size"
done

echo "PASS: the Windows program's picture reaches the screen, windowed and in full screen"
