# What the command line holds that the show does not read is said, one line each on stderr, and the
# show plays on: a word without '=' (syncreport alone), a key that does not exist, a key given twice,
# xres without yres. The window's size is checked when read, naming the key, and a value of 100,000
# characters makes a message of a few hundred.
set -uo pipefail
source "$(dirname "$0")/lib/common.bash"
require_data
start_xvfb

launch "$BUILD_DIR" fullscreen=false credits=false start=267500 syncreport colour=red showfps=false showfps=true xres=320
wait_exit 60
((APP_STATUS == 0)) || fail "the show ended with status $APP_STATUS, expected 0"
for said in "ignored 'syncreport': a setting is a key, '=' and a value, such as syncreport=true" \
            "ignored 'colour=red': there is no key 'colour'" \
            "ignored 'showfps=true': showfps was given before, and the first one counts" \
            "ignored 'xres=320': the window's size is used only when yres is given too"; do
    (($(grep -cF "rulo_p: $said" "$ERR") == 1)) || fail "stderr does not say once: $said"
done
(($(grep -c '^rulo_p: ignored' "$ERR") == 4)) || fail "more lines on ignored words than the four: $(grep '^rulo_p: ignored' "$ERR")"
grep -q '^sync:' "$ERR" && fail "a sync report from 'syncreport' alone"
echo "ok: four ignored words, four lines, and the show played to its end"

REFUSED_STATUS=255
for bad in xres=abc xres=0 xres=-640 xres=640px; do
    refused "${bad}: expected the window's width in pixels, a whole number from 1 to 1000000" capture="$WORK/bad" "$bad" yres=240
done
refused "yres=0: expected the window's height in pixels" capture="$WORK/bad" xres=320 yres=0
huge=$(printf '9%.0s' $(seq 100000))
for key in xres start capturefps; do
    # (refused's own line would repeat the whole value.)
    refused "$key=$(printf '9%.0s' $(seq 200))... (100000 characters): expected" capture="$WORK/bad" "$key=$huge" yres=240 >/dev/null
    longest=$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' "$ERR")
    ((longest < 400)) || fail "a line of $longest characters on stderr for a 100,000-character $key"
    echo "ok: $key=<100,000 nines> -> $(head -c 120 "$ERR")..., the longest line $longest characters"
done
echo "PASS: ignored words told, window sizes checked when read, long values cut in messages"
