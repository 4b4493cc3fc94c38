# Sourced by the scripts that drive the desktop client on a real X server: a
# private Xvfb on a free display with a tray host (trayer, an XEmbed tray:
# with no session bus Qt draws its balloons itself), xdotool for clicks and
# window geometry, ImageMagick for screenshots checked by their pixels.
#
# The sourcing script sets `client_pid` once it has started the program under
# test, and may add to `stop_hooks` (commands run first at exit). Everything
# started here is stopped at exit, whatever happens; `work` is removed unless
# KEEP_WORK=1.
set -u
convert=/usr/bin/convert
for tool in Xvfb trayer xdotool import "$convert"; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed" >&2
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
stop_hooks=()
client_pid=
cleanup() {
  local hook
  for hook in "${stop_hooks[@]}"; do eval "$hook" > /dev/null 2>&1; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2> /dev/null && wait "${pids[$i]}" 2> /dev/null
  done
  [ "${KEEP_WORK:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && sed "s/^/  $(basename "$log" .log): /" "$log" | tail -40 >&2
  done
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

# The visible windows of process `pid` (the client by default) as
# "id x y width height name".
windows() {
  local id pid=${1:-$client_pid}
  for id in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$id $X $Y $WIDTH $HEIGHT $(xdotool getwindowname "$id")"
  done
}
window_named() { windows "${2:-$client_pid}" | awk -v name="$1" '{ n = $6; for (i = 7; i <= NF; i++) n = n " " $i } n == name' | head -1; }
no_window_named() { [ -z "$(window_named "$@")" ]; }
has_window_named() { [ -n "$(window_named "$@")" ]; }
# The tray icon: a small window of the client docked in the tray.
icon_window() { windows | awk '$4 <= 48 && $5 <= 48' | head -1; }
# A balloon: a wider window of the client, lower than any dialog.
balloon_window() { windows | awk '$4 > 100 && $5 < 200' | head -1; }

shot() { import -window root "$work/$1.png" || fail "no screenshot $1"; }

# Whether the screenshot region WxH+X+Y holds a pixel of the product's green,
# of its yellow.
has_green() {
  local found
  found=$("$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'g > r + 0.2 && g > b + 0.15 ? 1 : 0' -format '%[fx:maxima]' info:) || return 1
  [ "$found" = 1 ]
}
has_yellow() {
  local found
  found=$("$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'r > 0.7 && g > 0.55 && b < 0.35 ? 1 : 0' -format '%[fx:maxima]' info:) || return 1
  [ "$found" = 1 ]
}

# The pixel at X,Y as "r g b".
pixel() {
  "$convert" "$work/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# The X server on the first free display, and the tray at its top right.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  pids+=($!)
  wait_for 100 "Xvfb to pick its display" test -s "$work/display"
  export DISPLAY=":$(head -1 "$work/display")"
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
  mkdir -p "$work/home" "$work/config" "$work/tmp" "$work/runtime"
  chmod 700 "$work/runtime"
  trayer --edge top --align right --widthtype pixel --width 120 --height 32 > "$work/trayer.out" 2>&1 &
  pids+=($!)
  wait_for 100 "the tray to appear" xdotool search --onlyvisible --class trayer
}

# Runs the client's command line with its own HOME, configuration and
# temporary folders; sets client_pid.
start_client() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    "$@" > "$work/client.log" 2>&1 &
  client_pid=$!
  pids+=($client_pid)
}

# Double-clicks the middle of the tray icon.
double_click_icon() {
  local ix iy iw ih
  read -r _ ix iy iw ih _ <<< "$(icon_window)"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1
}
