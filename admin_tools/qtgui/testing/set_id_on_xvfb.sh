#!/bin/bash
# A set-id desktop client loads nothing its caller names, and follows no
# toolkit configuration of the caller's. Copies of the
# program that the kernel starts with set-user-ID or set-group-ID rights
# (owned by nobody or the group nogroup, modes 4755 and 2755, started by
# root: the real ids differ from the effective ones, as for any user starting
# the installed client) are run on a private X server with each of the toolkit's options and variables pointing at
# folders of plugins that record being loaded; none may load. The same runs
# of an ordinary copy load them, which shows that each case would.
#
#   set_id_on_xvfb.sh PROGRAM PLATFORM THEME STYLE GENERIC INPUTCONTEXT
# (the program, then the recording plugin of each kind). Exit 77 (skipped)
# without the X tools, when not run as root or where set-id bits are not
# honoured (see set_id_honoured.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb_session.sh"
# shellcheck disable=SC2119 # no tools beyond the usual ones
xvfb_tools
"$here/set_id_honoured.sh" "$work" >&2 || exit
program=$1
xvfb_start

# The plugin folders: by kind, as QT_PLUGIN_PATH lays them out.
rec=$work/recorders
mkdir -p "$rec"/{platforms,platformthemes,styles,generic,platforminputcontexts}
cp "$2" "$rec/platforms/"
cp "$3" "$rec/platformthemes/"
cp "$4" "$rec/styles/"
cp "$5" "$rec/generic/"
cp "$6" "$rec/platforminputcontexts/"

mkdir -p "$work/plain" "$work/setuid" "$work/setgid"
for copy in plain setuid setgid; do cp "$program" "$work/$copy/halvgard-gui"; done
chown nobody "$work/setuid/halvgard-gui"
chmod 4755 "$work/setuid/halvgard-gui"
chgrp nogroup "$work/setgid/halvgard-gui"
chmod 2755 "$work/setgid/halvgard-gui"
chmod 755 "$work" "$work/setuid" "$work/setgid"

# One case: environment assignments, "--", the toolkit's words.
cases=(
  "-- -platformpluginpath $rec/platforms -platform recorder"
  "-- --platformpluginpath $rec/platforms --platform recorder"
  "QT_QPA_PLATFORM_PLUGIN_PATH=$rec/platforms QT_QPA_PLATFORM=recorder --"
  "QT_PLUGIN_PATH=$rec QT_QPA_PLATFORM=recorder --"
  "QT_PLUGIN_PATH=$rec -- -platformtheme recorder"
  "QT_PLUGIN_PATH=$rec QT_QPA_PLATFORMTHEME=recorder --"
  "QT_PLUGIN_PATH=$rec -- -plugin recorder"
  "QT_PLUGIN_PATH=$rec QT_QPA_GENERIC_PLUGINS=recorder --"
  "QT_PLUGIN_PATH=$rec QT_IM_MODULE=recorder --"
  "QT_PLUGIN_PATH=$rec -- -style recorder"
  "QT_PLUGIN_PATH=$rec QT_STYLE_OVERRIDE=recorder --"
)

loaded() { find "$rec" -name '*.loaded'; }

# run COPY CASE: the client with the case's variables and words, then the
# client's own unknown option, so that it ends once the toolkit is up.
run() {
  local copy=$1 assignments=() words=() seen=0 item
  for item in $2; do
    if [ "$item" = -- ]; then seen=1
    elif [ $seen = 0 ]; then assignments+=("$item")
    else words+=("$item"); fi
  done
  find "$rec" -name '*.loaded' -delete
  env HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" "${assignments[@]}" \
    timeout 60 "$work/$copy/halvgard-gui" "${words[@]}" --no-such-option > "$work/run.log" 2>&1
  echo $?
}

failed=0
for c in "${cases[@]}"; do
  run plain "$c" > /dev/null
  if [ -z "$(loaded)" ]; then
    echo "an ordinary run of '$c' loads nothing: the case shows nothing" >&2
    sed 's/^/  log: /' "$work/run.log" >&2
    failed=1
  fi
  for copy in setuid setgid; do
    status=$(run $copy "$c")
    if [ -n "$(loaded)" ]; then
      echo "FAIL: the $copy run of '$c' loaded: $(loaded | xargs -n1 basename)" >&2
      sed 's/^/  log: /' "$work/run.log" >&2
      failed=1
    fi
    case " $c" in
    *" -- -"*)
      # The toolkit's options: refused by name, status 1.
      if ! grep -q "the toolkit's option -.* is refused" "$work/run.log" || [ "$status" != 1 ]; then
        echo "FAIL: the $copy run of '$c' was not refused (status $status)" >&2
        sed 's/^/  log: /' "$work/run.log" >&2
        failed=1
      fi ;;
    *)
      # The variables: cleared, and the client comes up to its own refusal
      # of the unknown option.
      if ! grep -q "Unrecognized command line options" "$work/run.log" || [ "$status" != 1 ]; then
        echo "FAIL: the $copy run of '$c' did not come up (status $status)" >&2
        sed 's/^/  log: /' "$work/run.log" >&2
        failed=1
      fi ;;
    esac
  done
done

# The caller's toolkit configuration: logging rules in the caller's home that
# turn every debug category on. An ordinary run writes the toolkit's debug
# lines ("qt.<category>: ..."); a set-id run, none.
mkdir -p "$work/home/.config/QtProject"
printf '[Rules]\n*.debug=true\n' > "$work/home/.config/QtProject/qtlogging.ini"
run plain "--" > /dev/null
if ! grep -q '^qt\.' "$work/run.log"; then
  echo "an ordinary run with the caller's logging rules writes no debug line: the case shows nothing" >&2
  sed 's/^/  log: /' "$work/run.log" >&2
  failed=1
fi
for copy in setuid setgid; do
  run $copy "--" > /dev/null
  if grep -q '^qt\.' "$work/run.log"; then
    echo "FAIL: the $copy run followed the caller's logging rules" >&2
    grep '^qt\.' "$work/run.log" | head -5 | sed 's/^/  log: /' >&2
    failed=1
  fi
  if ! grep -q "Unrecognized command line options" "$work/run.log"; then
    echo "FAIL: the $copy run with the caller's logging rules did not come up" >&2
    sed 's/^/  log: /' "$work/run.log" >&2
    failed=1
  fi
done
rm -f "$work/home/.config/QtProject/qtlogging.ini"
exit $failed
