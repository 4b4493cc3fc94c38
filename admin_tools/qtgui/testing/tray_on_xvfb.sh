#!/bin/bash
# The desktop client's shell on a real X server: a private Xvfb on a free
# display, a tray host (trayer, an XEmbed tray: with no session bus Qt draws
# its balloons itself), the shell trial with its own HOME, configuration and
# temporary folders; xdotool clicks, screenshots are checked by their pixels.
# Everything it starts it stops, whatever happens.
#
#   tray_on_xvfb.sh <qtgui_shell_trial>
#
# Exit status 0 when all checks pass, 1 at the first failure (said on
# standard error), 77 when the tools are missing (the test is then skipped).
. "$(dirname "$0")/xvfb_session.sh"
trial=$1
xvfb_tools trayer
xvfb_start

tray_start

client_start "$trial"

# The icon (a small window of the trial docked in the tray) is drawn green:
# on-access protection runs.
wait_for 100 "the tray icon" shown icon_window
read -r _ ix iy iw ih _ <<< "$(icon_window)"
(( iy < 32 )) || fail "the icon is not in the tray: $(icon_window)"

# The start-up balloon: a wider window under the tray with the balloon's
# light background, and the icon drawn.
balloon_window() { windows | awk '$4 > 100 && $6 != "Settings"' | head -1; }
wait_for 100 "the start-up balloon" shown balloon_window
read -r _ bx by bw bh _ <<< "$(balloon_window)"
shot balloon
has_green balloon "${iw}x${ih}+${ix}+${iy}" || fail "the tray icon is not drawn green"
read -r r g b <<< "$(pixel balloon $((bx + bw / 2)) $((by + bh - 6)))"
(( r > 230 && g > 230 && b > 180 )) || fail "no balloon background at the balloon: $r $g $b"

# A double click on the icon opens the settings dialog: its title, its
# fixed size, its header drawn with the product's mark.
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1
wait_for 100 "the settings dialog" has_window_named Settings
read -r sid sx sy sw sh _ <<< "$(window_named Settings)"
[ "$sw $sh" = "341 373" ] || fail "the settings dialog is ${sw}x${sh}, not 341x373"
# Once drawn: a white body beside the check boxes, the mark in the header.
drawn() {
  shot settings
  [ "$(pixel settings $((sx + 300)) $((sy + 150)))" = "255 255 255" ]
}
wait_for 50 "the settings dialog to be drawn" drawn
has_green settings "60x60+${sx}+${sy}" || fail "the settings dialog's header shows no mark"

# Escape closes it without storing anything.
xdotool windowfocus --sync "$sid" key Escape
wait_for 100 "the settings dialog to close" no_window_named Settings
[ -z "$(ls -A "$work/config")" ] || fail "closing the dialog stored preferences: $(ls -R "$work/config")"

echo "1 passed, 0 failed"
