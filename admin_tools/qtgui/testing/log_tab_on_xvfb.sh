#!/bin/bash
# The event log tab on a real X server over the stand-in product run as its
# own process: a scan run of a folder with 110 threats leaves its events in
# the product's event log; the log trial shows them, all events, 100 a page.
# The test pages forward and back with xdotool clicks and checks the
# screenshots: a full page of rows in alternating colours, then a short last
# page whose lower part is empty.
#
#   log_tab_on_xvfb.sh <qtgui_log_trial> <halvgard-standin-product>
#
# Exit status 0 when all checks pass, 1 at the first failure (said on
# standard error), 77 when the tools are missing (the test is then skipped).
. "$(dirname "$0")/xvfb_session.sh"
trial=$1
product=$2
# shellcheck disable=SC2119 # no tools beyond the usual ones
xvfb_tools
xvfb_start

mkdir -p "$work/scan"
for ((n = 0; n < 110; n++)); do printf 'HALVGARD-TEST-THREAT %d\n' "$n" > "$work/scan/threat_$n.txt"; done
for ((n = 0; n < 5; n++)); do printf 'clean %d\n' "$n" > "$work/scan/clean_$n.txt"; done

product_start "$product"
client_start "$trial" "$work/1415" "$work/scan"

# The first page: every event of the run (the threats, and the run's task
# state changes), 100 of them shown.
wait_for 600 "the scan run and the first page" grep -q '^records: Records 1 - 100 of ' "$log"
total=$(sed -n 's/^records: Records 1 - 100 of \([0-9]*\)$/\1/p' "$log" | tail -1)
(( total > 110 && total < 130 )) || fail "the log holds $total events, not the run's 110 threats and its state changes"
grep -q '^scan: stopped$' "$log" || fail "the scan run did not end"
wait_for 100 "the event log window" has_window_named "Event log"
read -r _ wx wy ww wh _ <<< "$(window_named "Event log")"
[ "$ww $wh" = "775 419" ] || fail "the window is ${ww}x${wh}, not 775x419"

# The share of the table's region WxH (at X, Y of the window) drawn in the
# alternate row colour #E6E6E6.
alternate_share() {
  "$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'abs(r - 0.902) < 0.01 && abs(g - 0.902) < 0.01 && abs(b - 0.902) < 0.01 ? 1 : 0' \
    -format '%[fx:mean]' info:
}
upper="775x150+$wx+$((wy + 60))"
lower="775x140+$wx+$((wy + 235))"
# Rows fill the table: a quarter or more of either half in the alternate colour.
full_page() {
  shot "$1"
  awk -v u="$(alternate_share "$1" "$upper")" -v l="$(alternate_share "$1" "$lower")" \
    'BEGIN { exit !(u > 0.25 && l > 0.25) }'
}
wait_for 50 "the first page to be drawn" full_page page1

# A page control, as the trial placed it last.
click_button() {
  local x y w h
  read -r x y w h <<< "$(grep "^button $1 " "$log" | tail -1 | cut -d' ' -f3-)"
  (( w > 0 )) || fail "no $1 on screen"
  xdotool mousemove $((wx + x + w / 2)) $((wy + y + h / 2)) click 1
}

# The last page: the events after the first 100; the table's lower part
# is empty.
click_button nextPageButton
wait_for 100 "the second page" grep -q "^records: Records 101 - $total of $total\$" "$log"
short_page() {
  shot page2
  awk -v u="$(alternate_share page2 "$upper")" -v l="$(alternate_share page2 "$lower")" \
    'BEGIN { exit !(u > 0.1 && l == 0) }'
}
wait_for 50 "the short last page to be drawn" short_page

# Back to the first page by its number.
click_button pageButton1
first_page() { [ "$(grep "^records: " "$log" | tail -1)" = "records: Records 1 - 100 of $total" ]; }
wait_for 100 "the first page again" first_page
wait_for 50 "the first page to be drawn again" full_page page1again

echo "1 passed, 0 failed"
