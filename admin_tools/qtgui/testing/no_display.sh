#!/bin/bash
# halvgard-gui without a display: one line that names the display and exit
# status 1, not the toolkit's abort; its usage needs no display at all.
#
#   no_display.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME EXPECTED-STATUS EXPECTED-OUT EXPECTED-ERR [env assignments] -- [words]
check() {
  local name=$1 status=$2 out=$3 err=$4 assignments=() words=() seen=0
  shift 4
  for item in "$@"; do
    if [ "$item" = -- ]; then seen=1
    elif [ $seen = 0 ]; then assignments+=("$item")
    else words+=("$item"); fi
  done
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${assignments[@]}" \
    timeout 60 "$program" "${words[@]}" > "$work/out" 2> "$work/err"
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$work/out")" != "$out" ] || [ "$(cat "$work/err")" != "$err" ]; then
    echo "FAIL: $name: status $got (expected $status)" >&2
    sed 's/^/  out: /' "$work/out" >&2
    sed 's/^/  err: /' "$work/err" >&2
    failed=1
  fi
}

usage=$(printf '%s\n' \
  "Usage: halvgard-gui                     the tray icon and the main window" \
  "       halvgard-gui --scan-file FILE... scan the files, show the results" \
  "       halvgard-gui --help              this text")

check "no DISPLAY" 1 "" "halvgard-gui: cannot connect to the X display (DISPLAY is not set)" --
check "no server" 1 "" "halvgard-gui: cannot connect to the X display :64998" DISPLAY=:64998 --
check "the scan form" 1 "" "halvgard-gui: cannot connect to the X display :64998" DISPLAY=:64998 -- --scan-file /
check "the usage" 0 "$usage" "" -- --help
exit $failed
