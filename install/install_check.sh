#!/bin/bash
# Installs the build tree into a temporary DESTDIR and checks what a Debian
# administrator gets:
#   - the installed files are exactly install/installed_files.txt (paths
#     under the prefix), nothing lands outside the prefix, and the stand-in
#     product comes only with --component standin;
#   - the programs carry no debug sections and no symbol table but a link to
#     their debug file, which --component debug installs with the debug
#     sections; gdb, given the program and its debug file, finds the file
#     and line of main;
#   - each installed program answers --help (or its usage) from its
#     installed place; halvgard-svctl starts its registry removal from there;
#   - each manual page formats without a warning (MANWIDTH=80 man --warnings),
#     names every option of its program's option table (the desktop client's
#     also every toolkit option its set-id run refuses) and carries the
#     project's version in its footer;
#   - the desktop entry and its autostart copy pass desktop-file-validate;
#   - systemd-analyze verify finds nothing to say about the service unit.
#
#   install_check.sh <build folder> <source folder> <prefix> <project version>
#
# Exit status 0 when every check passes, 1 otherwise (each failure said on
# standard error).
set -u
build=$1 source=$2 prefix=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The sanitized test build's programs: leaks at the end of a --help run are
# not what this checks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

install_into() {
  local root=$1
  shift
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" "$@" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; return 1; }
}

root=$work/root
install_into "$root" || { fail "cmake --install failed"; exit 1; }
base=$root$prefix

# The file list: everything under DESTDIR, relative to the prefix.
(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\.||' | LC_ALL=C sort) \
  > "$work/all.txt"
outside=$(grep -v "^$prefix/" "$work/all.txt")
[ -z "$outside" ] || fail "installed outside $prefix: $outside"
sed "s|^$prefix/||" "$work/all.txt" > "$work/installed.txt"
LC_ALL=C sort "$source/install/installed_files.txt" | grep -v '^#' > "$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/installed.txt" > "$work/list.diff"; then
  fail "the installed files differ from install/installed_files.txt (- expected, + installed):"
  cat "$work/list.diff" >&2
fi

# The optional components.
install_into "$work/standin" --component standin || fail "--component standin failed"
[ -x "$work/standin$prefix/bin/halvgard-standin-product" ] ||
  fail "--component standin did not install bin/halvgard-standin-product"
install_into "$work/debug" --component debug || fail "--component debug failed"

programs=(bin/halvgard-control bin/halvgard-supervisor bin/halvgard-svctl bin/halvgard-gui
          libexec/halvgard-svctl-unregister)
for path in "${programs[@]}"; do
  program=${path##*/} folder=${path%/*}
  file=$base/$path
  [ -x "$file" ] || { fail "$program is not installed"; continue; }
  sections=$(readelf -S -W "$file")
  grep -q ' \.debug_' <<< "$sections" && fail "$program keeps debug sections"
  grep -q ' \.symtab' <<< "$sections" && fail "$program keeps its symbol table"
  grep -q ' \.gnu_debuglink' <<< "$sections" || fail "$program has no link to its debug file"
  debug=$work/debug$prefix/$folder/.debug/$program.debug
  [ -s "$debug" ] || { fail "--component debug did not install $folder/.debug/$program.debug"; continue; }
  readelf -S -W "$debug" 2> /dev/null | grep -q ' \.debug_info' || fail "$folder/.debug/$program.debug holds no .debug_info"
done

# gdb finds main's file and line in an installed program through the debug
# file its link names (both laid out together, as an install of both
# components does).
if command -v gdb > /dev/null; then
  both=$work/both
  { install_into "$both" && install_into "$both" --component debug; } || fail "installing both components failed"
  for program in halvgard-svctl halvgard-control; do
    out=$(gdb -nx -batch -ex 'info line main' "$both$prefix/bin/$program" 2>&1)
    grep -qE '^Line [0-9]+ of "[^"]+\.cpp"' <<< "$out" || fail "gdb finds no file and line of main in $program: $out"
  done
else
  fail "gdb is missing (scripts/install-deps.sh --tests installs it)"
fi

# --help from the installed place: what each prints and its exit status. The
# client has no help option: it refuses the word with its usage line.
help_cases=(
  "halvgard-control|--help|0|--scan-file"
  "halvgard-svctl|--help|150|--stop-supervisor"
  "halvgard-supervisor|-h|0|set config file"
  "halvgard-gui|--help|0|--scan-file"
)
# Qt's runtime folder in the work folder (else Qt makes one in /tmp).
mkdir -m 0700 "$work/runtime"
for row in "${help_cases[@]}"; do
  IFS='|' read -r program option status text <<< "$row"
  out=$(cd / && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" "$base/bin/$program" "$option" 2>&1)
  got=$?
  [ "$got" = "$status" ] || fail "$program $option ended with $got, not $status: $out"
  grep -qF -- "$text" <<< "$out" || fail "$program $option does not say \"$text\": $out"
done

# The installed halvgard-svctl finds the program it starts to remove an
# application from the registry file when no supervisor runs: over an empty
# registry the removal itself answers, "object not found" (exit status 161).
offline=$work/offline
mkdir -m 0700 "$offline"
printf '[supervisor]\nconf=%s\nbin=%s\n[paths]\nrun=%s\n[credentials]\nuser=%s\ngroup=%s\n' \
  "$offline/supervisor.conf" "$base/bin/halvgard-supervisor" "$offline" "$(id -un)" "$(id -gn)" \
  > "$offline/app-info"
printf 'ListenAddress=%s\nPathToStorage=%s\nTraceFileName=%s\nTraceLevel=Error\nTempFolder=%s\nPidFile=%s\n' \
  "$offline/sv.sock" "$offline/registry.db" "$offline/trace" "$offline" "$offline/sv.pid" \
  > "$offline/supervisor.conf"
out=$(cd / && "$base/bin/halvgard-svctl" --use-app-info "$offline/app-info" --unregister-app \
  --use-app-id 5 2>&1)
got=$?
{ [ "$got" = 161 ] && grep -qF "object not found" <<< "$out"; } ||
  fail "halvgard-svctl --unregister-app without a supervisor ended with $got, not 161 and \"object not found\": $out"

# The manual pages: formatted without warnings, and every option of the
# program's table named. A page's text with roff's escapes taken out.
page_text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f(..//g' -e 's/\\&//g' "$1"; }
declare -A pages=(
  [halvgard-control]=man1/halvgard-control.1 [halvgard-gui]=man1/halvgard-gui.1
  [halvgard-svctl]=man8/halvgard-svctl.8 [halvgard-supervisor]=man8/halvgard-supervisor.8)
for program in "${!pages[@]}"; do
  page=$base/share/man/${pages[$program]}
  [ -f "$page" ] || { fail "no manual page ${pages[$program]}"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man --warnings on ${pages[$program]}: $warnings"
  footer=$(MANWIDTH=80 man -l "$page" 2> /dev/null | tail -n 1)
  grep -qF "halvgard $version" <<< "$footer" ||
    fail "the footer of ${pages[$program]} does not carry \"halvgard $version\": $footer"
done

# The options each program's own table declares.
options_of() {
  case $1 in
    halvgard-control)
      # The entries of the table: {Opt::X, "long-name" or "long-name,L", ...}
      grep -oE '\{Opt::[A-Za-z]+, "[a-z0-9-]+(,[A-Za-z])?"' \
        "$source/admin_tools/console_plugin/cmdline/cmdline_options.cpp" |
        sed -E 's/.*"([a-z0-9-]+)(,([A-Za-z]))?"/--\1 \3/' | tr ' ' '\n' | sed -E '/^[A-Za-z]$/s/^/-/' ;;
    halvgard-svctl)
      ASAN_OPTIONS=detect_leaks=0 "$base/bin/halvgard-svctl" --help | grep -oE -- '--[a-z][a-z-]*' ;;
    halvgard-supervisor)
      grep -oE 'getopt\(argc, argv, "[^"]+"\)' \
        "$source/supervisor/src/supervisor/main/supervisor_entry.cpp" |
        sed -E 's/.*"([^"]+)".*/\1/' | tr -d ':' | grep -oE '[A-Za-z]' | sed 's/^/-/' ;;
    halvgard-gui)
      grep -oE '"--[a-z][a-z-]*"' "$source/admin_tools/qtgui/startup/command_line.cpp" | tr -d '"'
      # The toolkit's options a set-id run refuses: the words of their table.
      sed -n '/kToolkitOptions\[\] = {/,/};/p' "$source/admin_tools/qtgui/startup/set_id_run.cpp" |
        grep -oE '"[a-z]+"' | tr -d '"' | sed 's/^/-/' ;;
  esac
}
for program in "${!pages[@]}"; do
  page=$base/share/man/${pages[$program]}
  [ -f "$page" ] || continue
  text=$(page_text "$page")
  options=$(options_of "$program" | grep -v '^$' | LC_ALL=C sort -u)
  [ -n "$options" ] || { fail "no options read for $program"; continue; }
  while read -r option; do
    grep -qE -- "(^|[^a-zA-Z0-9-])$option([^a-zA-Z0-9-]|$)" <<< "$text" ||
      fail "${pages[$program]} does not name $option"
  done <<< "$options"
done

# The desktop entry and its autostart copy.
if command -v desktop-file-validate > /dev/null; then
  for entry in share/applications/halvgard-gui.desktop etc/xdg/autostart/halvgard-gui.desktop; do
    out=$(desktop-file-validate "$base/$entry" 2>&1) || fail "desktop-file-validate $entry: $out"
    [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
  done
  grep -qx "Exec=$prefix/bin/halvgard-gui" "$base/share/applications/halvgard-gui.desktop" ||
    fail "the desktop entry does not start $prefix/bin/halvgard-gui"
else
  fail "desktop-file-validate is missing (scripts/install-deps.sh --tests installs it)"
fi
grep -qx "ExecStart=$prefix/bin/halvgard-supervisor" "$base/lib/systemd/system/halvgard-supervisor.service" ||
  fail "the service unit does not start $prefix/bin/halvgard-supervisor"

# The unit as systemd reads it, its programs and manual pages taken from the
# DESTDIR (where systemd-analyze is there to ask).
if command -v systemd-analyze > /dev/null; then
  mkdir -p "$work/unit"
  sed "s|$prefix/bin/|$base/bin/|g" "$base/lib/systemd/system/halvgard-supervisor.service" \
    > "$work/unit/halvgard-supervisor.service"
  out=$(MANPATH=$base/share/man:/usr/share/man systemd-analyze verify \
    "$work/unit/halvgard-supervisor.service" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi

if [ $failures = 0 ]; then
  echo "install layout: all checks passed"
  exit 0
fi
echo "install layout: $failures checks failed" >&2
exit 1
