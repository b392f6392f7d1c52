# Without any display the show does not play unseen: it ends at once through the generic error
# path with status 254 (-2), saying why and "Diver" on stderr, and does not crash.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"

unset DISPLAY WAYLAND_DISPLAY
launch "$BUILD_DIR" fullscreen=false credits=false
wait_exit 20
((APP_STATUS == 254)) || fail "status $APP_STATUS without a display, expected 254"
grep -q '^Diver$' "$ERR" || fail "no generic \"Diver\" error on stderr"
grep -q 'no display' "$ERR" || fail "stderr does not say that there is no display"

echo "PASS: no display -> generic error, status 254"
