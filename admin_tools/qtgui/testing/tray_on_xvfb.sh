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
set -u
trial=$1
convert=/usr/bin/convert
for tool in Xvfb trayer xdotool import "$convert"; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed" >&2
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2> /dev/null && wait "${pids[$i]}" 2> /dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/trial.log" ] && sed 's/^/  trial: /' "$work/trial.log" >&2
  exit 1
}

# Polls `command` every 0.1 s for at most `tenths` tenths of a second.
wait_for() {
  local tenths=$1 what=$2
  shift 2
  for ((n = 0; n < tenths; n++)); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "waited $((tenths / 10)) s for $what"
}

# The trial's visible windows as "id x y width height name".
windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "${pids[2]}" 2> /dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$id $X $Y $WIDTH $HEIGHT $(xdotool getwindowname "$id")"
  done
}
window_named() { windows | awk -v name="$1" '$6 == name && NF == 6' | head -1; }
no_window_named() { [ -z "$(window_named "$1")" ]; }
has_window_named() { [ -n "$(window_named "$1")" ]; }

shot() { import -window root "$work/$1.png" || fail "no screenshot $1"; }

# Whether the screenshot region WxH+X+Y holds a pixel of the product's green.
has_green() {
  local found
  found=$("$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'g > r + 0.2 && g > b + 0.15 ? 1 : 0' -format '%[fx:maxima]' info:) || return 1
  [ "$found" = 1 ]
}

# The pixel at X,Y as "r g b".
pixel() {
  "$convert" "$work/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# The X server, on the first free display.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
wait_for 100 "Xvfb to pick its display" test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
mkdir -p "$work/home" "$work/config" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"

trayer --edge top --align right --widthtype pixel --width 120 --height 32 > "$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 100 "the tray to appear" xdotool search --onlyvisible --class trayer

HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
  "$trial" > "$work/trial.log" 2>&1 &
pids+=($!)

# The icon: a small window of the trial docked in the tray, drawn green
# (on-access protection runs).
icon_window() { windows | awk '$4 <= 48 && $5 <= 48' | head -1; }
wait_for 100 "the tray icon" eval '[ -n "$(icon_window)" ]'
read -r _ ix iy iw ih _ <<< "$(icon_window)"
(( iy < 32 )) || fail "the icon is not in the tray: $(icon_window)"

# The start-up balloon: a wider window under the tray with the balloon's
# light background, and the icon drawn.
balloon_window() { windows | awk '$4 > 100 && $6 != "Settings"' | head -1; }
wait_for 100 "the start-up balloon" eval '[ -n "$(balloon_window)" ]'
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
