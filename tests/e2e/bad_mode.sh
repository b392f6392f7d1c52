# A display mode that cannot be had (here far wider than any screen; a width of zero is refused
# when read, see command_words.sh) ends the run before any frame through
# the generic error box: empty caption, status 254 (-2), the reason on stderr, no window left open.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
start_xvfb

launch "$BUILD_DIR" fullscreen=true credits=false xres=100000 yres=600
wait_box 15 ""
[[ $BOX_NAME == '(has no name):'* ]] || fail "the error box has a caption: $BOX_NAME (expected the generic box)"
[[ -z $(show_window) ]] || fail "a show window is open beside the error box"
press_until_gone 10 "$BOX" Return
wait_exit 10
((APP_STATUS == 254)) || fail "status $APP_STATUS after a refused mode, expected 254"
grep -q 'cannot open a 100000 x 600 fullscreen window' "$ERR" || fail "stderr does not give the reason"

echo "PASS: refused display mode -> generic Diver box, status 254"
