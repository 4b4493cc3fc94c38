#!/bin/bash
# halvgard-gui end to end on a real X server (xvfb_session.sh), against the
# real supervisor and the stand-in product laid out as the installed product
# in a temporary folder: the client starts with its balloon, a double click
# on the tray shows the main window protected, a custom scan started from the
# protection tab finds the stand-in's test threat, which pops up as a warning
# balloon and turns the frame yellow; a threat found by a scan of a named
# folder (halvgard-gui --scan-file) pops up on the running client as well,
# and that run shows its results; a second
# client on the display only
# says so and ends with 0; SIGTERM ends the first with 0 and its lock file.
#
#   gui_on_xvfb.sh <halvgard-gui-testing> <halvgard-supervisor> \
#                  <halvgard-standin-product> <halvgard-control-testing>
#   gui_on_xvfb.sh --installed <halvgard-gui> <halvgard-control>
#
# --installed: against the installation that is running (scripts/run.sh):
# its supervisor and product (registered with --desktop-tasks), its paths.
#
# AREA=<folder>: the custom scan's area (default: a folder in the work
# folder, removed with it); the trial lays its files out there.
# SHOTS=<folder>: the screenshots of the main window and of the threat's
# balloon are copied there. Exit status 0 when all checks pass, 1 at the
# first failure (said on standard error), 77 when the tools are missing.
installed=0
if [ "${1:-}" = --installed ]; then
  installed=1 gui=$2 control=$3
else
  gui=$1 supervisor=$2 product=$3 control=$4
fi
. "$(dirname "$0")/xvfb_session.sh"
xvfb_tools trayer
control() { "$control" "$@" >> "$work/control.log" 2>&1; }
log=$work/control.log

if [ $installed = 0 ]; then
# The installation, in the work folder: application information file,
# supervisor configuration, the folders the supervisor keeps.
mkdir -p "$work/var" "$work/locks" "$work/data"
cat > "$work/1415" << EOF_INFO
[supervisor]
conf=$work/supervisor.conf
[bvfw]
conf=$work/supervisor.conf
[paths]
run=$work/run
var=$work/var
[credentials]
user=$(id -un)
group=$(id -gn)
EOF_INFO
cat > "$work/supervisor.conf" << EOF_CONF
ListenAddress=$work/sv.sock
PathToStorage=$work/registry.db
TraceFileName=$work/trace
TraceLevel=Info
TempFolder=$work/tmp
PidFile=$work/supervisor.pid
StartProcessTimeout=20
StopProcessTimeout=5
EOF_CONF
# No hang is tried here (testing/hang_on_xvfb.sh does, with the real bound):
# a short call of a sanitized client on a loaded machine is not one.
export HALVGARD_TESTING_APP_INFO=$work/1415 HALVGARD_TESTING_LOCK_DIR=$work/locks \
  HALVGARD_TESTING_SHORT_BOUND_MS=10000
mkdir -p "$work/tmp"
log=$work/supervisor.log
"$supervisor" -a "$work/1415" > "$work/supervisor.log" 2>&1 || fail "the supervisor did not start"
# shellcheck disable=SC2016 # cleanup expands it when it runs
stop_hooks+=('kill -TERM "$(cat "$work/supervisor.pid")"; for n in $(seq 50); do [ -e "$work/supervisor.pid" ] || break; sleep 0.1; done')
control --register-app --use-path "$product" --use-params="--data=$work/data" \
  --use-params=--desktop-tasks --use-params=--pace --use-params=200 || fail "the product was not registered"
lock_dir=$work/locks
else
  lock_dir=/tmp
fi
wait_for 200 "the product's tasks" control --get-task-state 8

# Bases: one update run to its end. The custom scan's area: forty plain files
# and one holding the stand-in's test threat.
control --start-task 6 --progress || fail "the update did not run"
area=${AREA:-$work/area}
mkdir -p "$area" || fail "no folder $area"
for i in $(seq 1 40); do echo "plain file $i" > "$area/file$i.txt"; done
echo "HALVGARD-TEST-THREAT" > "$area/threat.com"
printf '%s\n' 'ScanPriority="System"' '[ScanScope]' 'UseScanArea=yes' 'AreaMask="*"' 'AreaDesc=""' \
  '[ScanScope:AreaPath]' "Path=\"$area\"" '[ScanScope:ScanSettings]' 'ScanArchived=no' \
  'ScanSfxArchived=no' 'ScanMailBases=no' 'ScanPlainMail=no' 'ScanPacked=yes' 'UseTimeLimit=yes' \
  'TimeLimit=120' 'UseSizeLimit=no' 'SizeLimit=0' 'InfectedFirstAction="Recommended"' \
  'InfectedSecondAction="Skip"' 'SuspiciousFirstAction="Recommended"' 'SuspiciousSecondAction="Skip"' \
  'UseAdvancedActions=no' 'UseExcludeMasks=no' 'UseExcludeThreats=no' 'ReportCleanObjects=no' \
  'ReportPackedObjects=no' 'UseAnalyzer=yes' 'HeuristicLevel="Recommended"' > "$work/ods.ini"
control --set-settings 15 --file "$work/ods.ini" || fail "the custom scan's area was not set"

xvfb_start
tray_start
client_start "$gui"

# The icon in the tray and the start-up balloon.
wait_for 150 "the tray icon" shown icon_window
wait_for 100 "the start-up balloon" shown balloon_window
shot startup
wait_for 100 "the start-up balloon to go" gone balloon_window

# A double click shows the main window: its title, its size, the status ball
# green (the only green status: "Your computer is protected").
double_click_icon
wait_for 100 "the main window" has_window_named "Brimvault Sentinel"
read -r _ wx wy ww wh _ <<< "$(window_named "Brimvault Sentinel")"
[ "$ww $wh" = "780 570" ] || fail "the main window is ${ww}x${wh}, not 780x570"
ball() { shot window && has_green window "60x40+$((wx + 233))+$((wy + 30))"; }
wait_for 100 "the status ball to be green" ball
# The selected files scan has never run: its frame is green too.
has_green window "200x60+$((wx + 280))+$((wy + 150))" || fail "the custom scan's frame is not green"
# The protected main window on its own, before the scan changes it.
cp "$work/window.png" "$work/protected.png" || fail "no copy of the main window's screenshot"

# The custom scan from its frame: the scan area dialog lists the area
# ticked; its Scan button starts the task.
xdotool mousemove $((wx + 259 + 129)) $((wy + 84 + 40 + 100)) click 1
wait_for 100 "the scan area dialog" has_window_named "Scan area"
read -r _ dx dy dw dh _ <<< "$(window_named "Scan area")"
xdotool mousemove $((dx + dw - 50)) $((dy + dh - 22)) click 1
wait_for 100 "the scan area dialog to close" no_window_named "Scan area"

# The threat pops up as a warning balloon; the frame turns yellow (threats
# found, none left uncured) at a following refresh.
wait_for 150 "the threat's balloon" shown balloon_window
read -r _ bx by bw bh _ <<< "$(balloon_window)"
shot threat
has_yellow threat "${bw}x${bh}+${bx}+${by}" || fail "the balloon shows no warning sign"
frame() { shot window && has_amber window "200x60+$((wx + 280))+$((wy + 150))"; }
wait_for 150 "the custom scan's frame to turn yellow" frame
# A scan of a named folder by a second run (halvgard-gui --scan-file, as
# the README shows it) finds a threat too: the running client pops it up as
# a warning balloon, and the scan's own run shows its results; closing them
# ends that run with 0.
wait_for 150 "the threat's balloon to go" gone balloon_window
mkdir -p "$work/named"
echo "plain file" > "$work/named/plain.txt"
echo "HALVGARD-TEST-THREAT" > "$work/named/threat.com"
"${in_session[@]}" "$gui" --scan-file "$work/named" > "$work/scan-file.log" 2>&1 &
scanner=$!
pids+=("$scanner")
wait_for 150 "the named folder's balloon" shown balloon_window
read -r _ nx ny nw nh _ <<< "$(balloon_window)"
shot named
has_yellow named "${nw}x${nh}+${nx}+${ny}" || fail "the named folder's balloon shows no warning sign"
wait_for 150 "the named folder's scan results" has_window_named "Scan results" "$scanner"
read -r rid _ <<< "$(window_named "Scan results" "$scanner")"
xdotool windowfocus --sync "$rid" key Return
wait "$scanner"
status=$?
[ $status = 0 ] || fail "the scan of the named folder ended with $status: $(cat "$work/scan-file.log")"

if cmp -s "$work/protected.png" "$work/threat.png"; then
  fail "the screenshots of the protected main window and of the threat's balloon are the same"
fi
if [ -n "${SHOTS:-}" ]; then
  mkdir -p "$SHOTS" || fail "no folder $SHOTS"
  cp "$work/protected.png" "$SHOTS/window.png" || fail "no copy in $SHOTS"
  cp "$work/threat.png" "$SHOTS/" || fail "no copy in $SHOTS"
fi

# A second client on the display says so and ends with 0; the first keeps
# its lock.
lock=$lock_dir/halvgard.lock.${DISPLAY#:}
if [ $installed = 1 ]; then
  # The installed client's own place: the session's runtime folder when the
  # user alone controls it, else a name of the user's own in /tmp.
  runtime=${XDG_RUNTIME_DIR:-}
  if [ -n "$runtime" ] && [ -d "$runtime" ] && [ ! -L "$runtime" ] &&
     [ "$(stat -c %u "$runtime")" = "$(id -u)" ] && (( (8#$(stat -c %a "$runtime") & 8#22) == 0 )); then
    lock=$runtime/halvgard.lock.${DISPLAY#:}
  else
    lock=/tmp/halvgard-$(id -u).lock.${DISPLAY#:}
  fi
fi
[ -e "$lock" ] || fail "no lock file $lock"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$gui" > "$work/second.log" 2>&1 &
second=$!
pids+=("$second")
wait_for 100 "the second client's message" has_window_named Info "$second"
read -r iid _ <<< "$(window_named Info "$second")"
xdotool windowfocus --sync "$iid" key Return
wait "$second"
status=$?
[ $status = 0 ] || fail "the second client ended with $status"
grep -q "Failed to lock file $lock" "$work/second.log" || fail "the second client did not say why"

# SIGTERM: status 0, the lock file gone.
kill -TERM "$watched"
wait "$watched"
status=$?
[ $status = 0 ] || fail "the client ended with $status after SIGTERM"
[ ! -e "$lock" ] || fail "the lock file stayed"

echo "1 passed, 0 failed"
