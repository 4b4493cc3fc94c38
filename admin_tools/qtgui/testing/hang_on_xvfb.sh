#!/bin/bash
# The main window while the product hangs, on a real X server
# (xvfb_session.sh), over the stand-in product run as its own process: the
# hang trial shows the window protected, stops the product with SIGSTOP,
# clicks a tab every 200 ms for 20 s timing each click's way to the redrawn
# picture, then resumes the product and times the way back to "Your computer
# is protected" (hang_trial.cpp). The goals are 1.5 s for every click and
# 10 s for the way back; the bounds checked here are twice as wide (3 s,
# 20 s), so that a loaded two-core CI machine passes while a window that
# waits for the product (30 s a call) fails. The trial's lines are printed.
#
#   hang_on_xvfb.sh <qtgui_hang_trial> <halvgard-standin-product>
#
# The screenshots (protected.png, not_answering.png, protected_again.png)
# are kept in $SHOTS, else in screenshots/hang/ of the working folder. Exit
# status 0 when the checks pass, 1 at the first failure (said on standard
# error), 77 when the tools are missing (the test is then skipped).
. "$(dirname "$0")/xvfb_session.sh"
trial=$1
product=$2
# shellcheck disable=SC2119 # no tools beyond the usual ones
xvfb_tools
log=$work/trial.log
xvfb_start
shots=${SHOTS:-$PWD/screenshots/hang}
mkdir -p "$shots" || fail "no folder $shots"

"$product" "$work/bl.sock" --supervisor "$work/sv.sock" --data "$work/data" --pace 0 --desktop-tasks \
  > "$work/product.log" 2>&1 &
product_pid=$!
pids+=("$product_pid")
# Whatever ends the test, the product is not left stopped.
stop_hooks+=("kill -CONT $product_pid")
wait_for 100 "the product's sockets" test -S "$work/sv.sock" -a -S "$work/bl.sock"
printf '[bvfw]\nconf=%s\n' "$work/sv.conf" > "$work/1415"
printf 'ListenAddress=%s\n' "$work/sv.sock" > "$work/sv.conf"

HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
  "$trial" "$work/1415" "$product_pid" "$shots" 3000 20000 > "$log" 2>&1
status=$?
grep -v '^click ' "$log"
[ $status = 0 ] || fail "the trial ended with $status"
grep -q '^status while stopped: Anti-Virus service does not answer$' "$log" ||
  fail "the window did not say that the service does not answer"
[ "$(grep -c '^click ' "$log")" -ge 50 ] || fail "fewer than 50 clicks were timed"
for shot in protected not_answering protected_again; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "1 passed, 0 failed"
