#!/bin/bash
# The main window while the product hangs, on a real X server
# (xvfb_session.sh), over the stand-in product run as its own process: the
# hang trial shows the window protected with something on every tab, stops
# the product with SIGSTOP and, every 200 ms for 20 s, pings the window and
# clicks a tab or a protection frame; then it resumes the product
# (hang_trial.cpp). It passes on conditions, each waited for with a
# deadline: every ping answered by the window's event loop, every tab's
# click answered by its page drawn anew and every frame's by a message box,
# the window saying that the service does not answer while the product is
# stopped, what the tabs show unchanged by the clicks, and the window
# showing the product protected again, as before, once it resumes. The
# trial's lines are printed, its times among them (information, not
# checks).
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

product_start "$product" --desktop-tasks
# Whatever ends the test, the product is not left stopped.
stop_hooks+=("kill -CONT $product_pid")

"${in_session[@]}" "$trial" "$work/1415" "$product_pid" "$shots" > "$log" 2>&1
status=$?
grep -v '^click ' "$log"
[ $status = 0 ] || fail "the trial ended with $status"
grep -q '^status while stopped: Anti-Virus service does not answer$' "$log" ||
  fail "the window did not say that the service does not answer"
[ "$(grep -c '^click ' "$log")" -ge 50 ] || fail "fewer than 50 clicks were answered"
for shot in protected not_answering protected_again; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "1 passed, 0 failed"
