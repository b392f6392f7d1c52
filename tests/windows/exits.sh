# The Windows program's ways out, under Wine, as a person would take them: Escape ends at once with
# status 0 and no box; closing the window ends normally (the credits box, then status 0); the
# "Fullscreen?" question answered No opens the window at the size asked for; answered Yes switches
# Wine's virtual desktop to the show's mode, and every way out (Escape, the end of the show, a
# failure) gives the desktop its mode back; a broken data.rulo shows the catch-all box (text
# "Diver") and ends 254, a bad option its own box captioned "Diver" and ends 255, as on Linux.
#   exits.sh RULO_P.EXE LINUX_BUILD_DIR PREFIXES_DIR
set -uo pipefail
source "$(dirname "$0")/lib/wine.bash"
start_xvfb
start_pulse
new_prefix exits

broken=$WORK/broken
mkdir -p "$broken"
printf '$$$corvanel$$$v1.0\nEntries=1 Size=99\nentry=rulo_p.mp3 0 99\nnot zlib' >"$broken/data.rulo"

if [[ -z ${ONLY_FULLSCREEN:-} ]]; then
# ---- Escape, in a window ----
launch "$EXE_DIR" fullscreen=false xres=640 yres=480 showfps=true
wait_show 60
[[ $WIN_SIZE == 640x480 ]] || fail "the window's picture is $WIN_SIZE, expected the 640x480 asked for"
sleep 2
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 15  # a credits or frame-rate box would keep it running past this
expect_status 0 "Escape"
echo "ok: Escape in a 640x480 window -> status 0, no box"

# ---- Closing the window: the show ends normally, then the credits box ----
launch "$EXE_DIR" fullscreen=false xres=320 yres=240
wait_show 60
sleep 1
close_window "$WIN"
wait_error_box 20
[[ $BOX_NAME == '(has no name):'* ]] || fail "the credits box has a caption: $BOX_NAME"
press_until_gone 10 "$BOX" Return
wait_exit 15
expect_status 0 "closing the window"
echo "ok: closing the window -> the credits box, then status 0"

# ---- "Fullscreen?" answered No: the window at the size asked for ----
launch "$EXE_DIR" xres=400 yres=300 credits=false
wait_error_box 30
press_until_gone 10 "$BOX" n
wait_show 60
[[ $WIN_SIZE == 400x300 ]] || fail "after No the window's picture is $WIN_SIZE, expected 400x300"
xdotool key --window "$WIN" Escape 2>/dev/null
wait_exit 15
expect_status 0 "Escape after No"
echo "ok: \"Fullscreen?\" answered No -> a 400x300 window"

# ---- Broken data, a bad option ----
launch "$broken" fullscreen=false credits=false
expect_generic_box "a broken data.rulo"
echo "ok: a broken data.rulo -> the box \"Diver\", status 254"

launch "$EXE_DIR" fullscreen=false start=soon
wait_named_box 30 Diver
[[ -z $(show_window) ]] || fail "a bad option opened the window"
press_until_gone 10 "$BOX" Return
wait_exit 15
expect_status 255 "a bad option"
echo "ok: start=soon -> a box captioned \"Diver\", status 255"

fi
# ---- Full screen, in Wine's virtual desktop: the mode is switched and always given back ----
new_prefix fullscreen
use_desktop

full_run() {  # full_run WHAT ARGS...: answers "Fullscreen?" with Yes, then waits for the show's mode
    local what=$1
    shift
    launch "$EXE_DIR" xres=640 yres=480 credits=false "$@"
    wait_desktop 1024x768 "$what, before the question"
    sleep 3
    press_in_desktop Return
    wait_desktop 640x480 "$what, once answered Yes"
}

full_run "Escape"
sleep 2
press_in_desktop Escape
wait_exit 15
expect_status 0 "Escape in full screen"
wait_desktop 1024x768 "after Escape"
echo "ok: full screen -> Wine's desktop at 640x480; Escape -> status 0 and 1024x768 again"

full_run "the end of the show" start=263000
wait_exit 60
expect_status 0 "the end of the show in full screen"
wait_desktop 1024x768 "after the end of the show"
echo "ok: full screen to the end of the show -> status 0 and 1024x768 again"

# A data.rulo that fails once the display has switched: the mode must be back under the box.
mkdir -p "$WORK/full"
cp "$broken/data.rulo" "$WORK/full/data.rulo"
launch "$WORK/full" xres=640 yres=480 credits=false fullscreen=true
seen=
for i in $(seq 150); do
    size=$(desktop_size)
    [[ $size == 640x480 ]] && seen=yes
    [[ -n $seen && $size == 1024x768 ]] && break
    kill -0 "$APP_PID" 2>/dev/null || fail "the run ended without its box"
    sleep 0.2
done
[[ -n $seen ]] || fail "a failure in full screen: the desktop never switched to 640x480"
[[ $(desktop_size) == 1024x768 ]] || fail "under the failure's box Wine's desktop is $(desktop_size), expected 1024x768"
kill -0 "$APP_PID" 2>/dev/null || fail "the run ended without waiting at its box"
sleep 1
press_in_desktop Return
wait_exit 15
expect_status 254 "a failure in full screen"
echo "ok: a failure in full screen -> the desktop's mode back under the box, status 254"

echo "PASS: the Windows program's ways out under Wine"
