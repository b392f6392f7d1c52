# A part that fails (here: run from a directory without data.rulo, so the first file a part needs
# cannot be found) ends in the generic error box: empty caption, status 254 (-2), and the dropped
# failure's message on stderr naming the missing file.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/exit_paths.bash"
start_xvfb

empty=$WORK/empty
mkdir "$empty"
launch "$empty" fullscreen=false credits=false
# Parts that load data fail while being built, and the window closes before the box comes; the
# lead-in alone needs data only when Escape asks whether the music plays, so Escape is pressed
# once if the window stays up. Either way the generic box must follow.
pressed=
deadline=$((SECONDS + 25))
until find_error_box; do
    ((SECONDS < deadline)) || fail "no message box within 25 s"
    kill -0 "$APP_PID" 2>/dev/null || { wait_exit 5; fail "rulo_p ended (status $APP_STATUS) without a message box"; }
    if [[ -z $pressed ]] && found=$(show_window) && [[ -n $found ]]; then
        sleep 0.5
        xdotool key --window "${found%%|*}" Escape 2>/dev/null
        pressed=yes
    fi
    sleep 0.1
done
[[ -z $(show_window) ]] || fail "the show's window is still up under the error box"
[[ $BOX_NAME == '(has no name):'* ]] || fail "the error box has a caption: $BOX_NAME (expected the generic box)"
press_until_gone 10 "$BOX" Return
wait_exit 10
((APP_STATUS == 254)) || fail "status $APP_STATUS after a failing part, expected 254"
grep -q 'rulo_p: .* failed: .*data.rulo' "$ERR" || fail "stderr does not name the missing data.rulo"

echo "PASS: failing part -> generic Diver box, status 254, cause on stderr"
