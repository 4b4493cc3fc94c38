# shellcheck shell=bash
# Sourced by the desktop client's tests on a real X server: a private Xvfb on
# a free display, a work folder, and the helpers those tests share. What a
# test starts goes into `pids` (stopped in reverse order at exit, whatever
# happens); `watched` is the pid whose windows `windows` lists, `log` the file
# shown on failure.
#
#   xvfb_tools TOOL...   exit 77 (skipped) unless every tool is installed
#   xvfb_start           start Xvfb (800x600x24), export DISPLAY, an X-only
#                        environment for Qt and its runtime folder
#   fail MESSAGE         say it (and the log) on standard error, exit 1
#   wait_for TENTHS WHAT COMMAND...   poll COMMAND every 0.1 s
#   shown, gone COMMAND...   COMMAND prints something, nothing
#   windows              "id x y width height name" of each visible window
#   window_named, has_window_named, no_window_named NAME
#   shot NAME            screenshot of the screen into $work/NAME.png
#   pixel NAME X Y       "r g b" of a screenshot's pixel
#   has_green NAME WxH+X+Y   the region holds the product's green
#   has_yellow NAME WxH+X+Y  the region holds the product's yellow
#   has_amber NAME WxH+X+Y   the region holds the amber of a yellow frame
#                        (the protection tab's yellow, darkened for its
#                        white texts)
#   tray_start           start the tray host (trayer) at the screen's top right
#   "${in_session[@]}" COMMAND...  COMMAND run (env) with the work folder's
#                        HOME, configuration, temporary and runtime folders;
#                        in the background, $! is COMMAND's own pid
#   client_start COMMAND...  run the client so in the background, watched,
#                        its output in $work/client.log
#   product_start PRODUCT [OPTION...]  start the stand-in product as its own
#                        process with the options (its sockets and data in
#                        the work folder, its runs flat out), wait
#                        for its sockets and write the application
#                        information file $work/1415 that leads to them; its
#                        pid in product_pid, its output in $work/product.log
#   icon_window, balloon_window   the client's tray icon and balloon
#   double_click_icon    double-click the tray icon
# `stop_hooks` holds commands run first at exit; KEEP_WORK=1 keeps the work
# folder.
set -u
convert=/usr/bin/convert

xvfb_tools() {
  local tool
  for tool in Xvfb xdotool import "$convert" "$@"; do
    if ! command -v "$tool" > /dev/null; then
      echo "skipped: $tool is not installed" >&2
      exit 77
    fi
  done
}

work=$(mktemp -d)
in_session=(env HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
  XDG_RUNTIME_DIR="$work/runtime")
pids=()
stop_hooks=()
watched=
log=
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
  [ -n "$log" ] && [ -f "$log" ] && sed 's/^/  log: /' "$log" >&2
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

shown() { [ -n "$("$@")" ]; }
gone() { [ -z "$("$@")" ]; }

# The windows of the watched process, or of the pid given.
windows() {
  local id pid=${1:-$watched}
  for id in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$id $X $Y $WIDTH $HEIGHT $(xdotool getwindowname "$id")"
  done
}
window_named() { windows "${2:-}" | awk -v name="$1" '{ n = $6; for (i = 7; i <= NF; i++) n = n " " $i } n == name' | head -1; }
no_window_named() { [ -z "$(window_named "$@")" ]; }
has_window_named() { [ -n "$(window_named "$@")" ]; }

shot() { import -window root "$work/$1.png" || fail "no screenshot $1"; }

has_green() {
  local found
  found=$("$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'g > r + 0.2 && g > b + 0.15 ? 1 : 0' -format '%[fx:maxima]' info:) || return 1
  [ "$found" = 1 ]
}

pixel() {
  "$convert" "$work/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)] %[fx:int(255*p{'"$2,$3"'}.g)] %[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

xvfb_start() {
  # -noreset: a server that resets whenever its last client leaves refused
  # the next client now and then on a loaded machine ("could not connect to
  # display"), and trials that start one short-lived client after another
  # leave it with no client between them.
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
  pids+=($!)
  wait_for 100 "Xvfb to pick its display" test -s "$work/display"
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
  mkdir -p "$work/home" "$work/config" "$work/tmp" "$work/runtime"
  chmod 700 "$work/runtime"
  # Every Qt program of the trial keeps its runtime files in the work folder.
  export XDG_RUNTIME_DIR="$work/runtime"
}

has_yellow() {
  local found
  found=$("$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'r > 0.7 && g > 0.55 && b < 0.35 ? 1 : 0' -format '%[fx:maxima]' info:) || return 1
  [ "$found" = 1 ]
}

has_amber() {
  local found
  found=$("$convert" "$work/$1.png" -crop "$2" +repage \
    -fx 'r > 0.45 && r > g + 0.15 && g > b + 0.2 ? 1 : 0' -format '%[fx:maxima]' info:) || return 1
  [ "$found" = 1 ]
}

# A loaded machine (the whole test suite at once) has been seen to take more
# than 10 s to map the tray; a failure shows the tray host's own output.
tray_start() {
  local log=$work/trayer.out
  trayer --edge top --align right --widthtype pixel --width 120 --height 32 > "$log" 2>&1 &
  pids+=($!)
  wait_for 300 "the tray to appear" xdotool search --onlyvisible --class trayer
}

client_start() {
  "${in_session[@]}" "$@" > "$work/client.log" 2>&1 &
  pids+=($!)
  watched=$!
  log=$work/client.log
}

product_start() {
  local product=$1 log=$work/product.log
  shift
  "$product" "$work/bl.sock" --supervisor "$work/sv.sock" --data "$work/data" --pace 0 "$@" \
    > "$work/product.log" 2>&1 &
  product_pid=$!
  pids+=("$product_pid")
  wait_for 100 "the product's sockets" test -S "$work/sv.sock" -a -S "$work/bl.sock"
  printf '[bvfw]\nconf=%s\n' "$work/sv.conf" > "$work/1415"
  printf 'ListenAddress=%s\n' "$work/sv.sock" > "$work/sv.conf"
}

# The tray icon: a small window of the client docked in the tray. A balloon:
# a wider window of the client, lower than any dialog.
icon_window() { windows | awk '$4 <= 48 && $5 <= 48' | head -1; }
balloon_window() { windows | awk '$4 > 100 && $5 < 200' | head -1; }

double_click_icon() {
  local ix iy iw ih
  read -r _ ix iy iw ih _ <<< "$(icon_window)"
  xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click --repeat 2 --delay 80 1
}
