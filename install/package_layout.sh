#!/bin/bash
# Builds the Debian package (install/package_build.sh, from a copy of the
# source tree) and checks what it would lay out, unpacked with `dpkg -x`
# into a scratch root:
#   - under the prefix, exactly install/installed_files.txt less what the
#     package installs where the system looks instead (below);
#   - outside it, exactly what makes the prefix known to the system (the
#     list below): the unit where systemd looks, the tmpfiles.d entry, the
#     desktop entries, the manual pages where man looks, the programs on
#     PATH and the icons where the themes look as links (each reaching its
#     file in the package), the package's documents;
#   - the desktop client root's and set-user-ID (4755), the other programs
#     0755, none carrying debug sections or a symbol table;
#   - every program built with the distribution's hardening: position
#     independent, its relocations read-only after a start that binds every
#     symbol (GNU_RELRO, BIND_NOW), the stack protector's and the checked
#     calls' imports (__stack_chk_fail, __*_chk; a program whose own code
#     makes no call the compiler can check is named below);
#   - lintian, info tags included, finds no error or warning and no
#     hardening-* or spare-manual-page tag (install/package_lintian.sh);
#   - the debug symbols' package holds, for each program, the debug file
#     under /usr/lib/debug/.build-id/ named by the program's build id, with
#     its DWARF; gdb given that folder finds the file and line of main.
#
#   package_layout.sh <source folder> <work folder> <prefix>
#
# Exit status 0 when every check passes, 1 otherwise, 77 (skipped) when the
# package's build tools are missing (lintian and gdb missing fail).
set -u
source=$1 work=$2 prefix=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$source/install/package_build.sh" "$source" "$work"
status=$?
[ $status = 0 ] || exit $status
deb=$(ls "$work"/halvgard_*.deb) dbgsym=$(ls "$work"/halvgard-dbgsym_*.deb 2> /dev/null)
root=$work/root debug_root=$work/debug-root
rm -rf "$root" "$debug_root"
dpkg -x "$deb" "$root" || { fail "dpkg -x $deb failed"; exit 1; }

all=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
under=$(grep "^${prefix#/}/" <<< "$all" | sed "s|^${prefix#/}/||")
# What cmake lays out under the prefix and the package installs once, where
# the system looks (debian/rules): the unit, the desktop entries, the pages.
moved='^(lib/systemd/|share/applications/|etc/xdg/autostart/|share/man/)'
expected=$(grep -v '^#' "$source/install/installed_files.txt" | grep -Ev "$moved" | LC_ALL=C sort)
diff -u <(echo "$expected") <(echo "$under") > "$work/prefix.diff" ||
  { fail "the package's files under $prefix differ from install/installed_files.txt (- expected, + packaged):"; cat "$work/prefix.diff" >&2; }

outside=(
  etc/xdg/autostart/halvgard-gui.desktop
  lib/systemd/system/halvgard-supervisor.service
  usr/bin/halvgard-control
  usr/bin/halvgard-gui
  usr/bin/halvgard-svctl
  usr/lib/tmpfiles.d/halvgard.conf
  usr/sbin/halvgard-supervisor
  usr/share/applications/halvgard-gui.desktop
  usr/share/doc/halvgard/README.Debian
  usr/share/doc/halvgard/changelog.gz
  usr/share/doc/halvgard/copyright
  usr/share/icons/hicolor/256x256/apps/halvgard-gui.png
  usr/share/icons/hicolor/48x48/apps/halvgard-gui.png
  usr/share/lintian/overrides/halvgard
  usr/share/man/man1/halvgard-control.1.gz
  usr/share/man/man1/halvgard-gui.1.gz
  usr/share/man/man8/halvgard-supervisor.8.gz
  usr/share/man/man8/halvgard-svctl.8.gz
)
diff -u <(printf '%s\n' "${outside[@]}" | LC_ALL=C sort) <(grep -v "^${prefix#/}/" <<< "$all") > "$work/outside.diff" ||
  { fail "the package's files outside $prefix differ (- expected, + packaged):"; cat "$work/outside.diff" >&2; }
# The links reach their files inside the package.
while read -r link; do
  target=$(readlink "$root/$link")
  case $target in /*) resolved=$root$target ;; *) resolved=$(dirname "$root/$link")/$target ;; esac
  [ -f "$resolved" ] || fail "the link $link leads to $target, which the package does not hold"
done < <(cd "$root" && find . -type l | sed 's|^\./||')

# Owners and modes as dpkg will lay them out.
listing=$(dpkg-deb -c "$deb")
grep -qE "^-rwsr-xr-x root/root .* \./${prefix#/}/bin/halvgard-gui$" <<< "$listing" ||
  fail "halvgard-gui is not root's with mode 4755: $(grep 'bin/halvgard-gui' <<< "$listing")"
programs=(bin/halvgard-control bin/halvgard-supervisor bin/halvgard-svctl bin/halvgard-gui
          libexec/halvgard-svctl-unregister)
# The programs whose own code makes no call whose buffer size the compiler
# knows, and so imports no checked one (its lintian override says so too).
unchecked_programs=(halvgard-svctl-unregister)
for path in "${programs[@]}"; do
  program=${path##*/}
  file=$root$prefix/$path
  [ "$program" = halvgard-gui ] ||
    grep -qE "^-rwxr-xr-x root/root .* \./${prefix#/}/$path$" <<< "$listing" ||
    fail "$program is not root's with mode 0755"
  sections=$(readelf -S -W "$file")
  grep -q ' \.debug_' <<< "$sections" && fail "the packaged $program keeps debug sections"
  grep -q ' \.symtab' <<< "$sections" && fail "the packaged $program keeps its symbol table"
  # The hardening.
  dynamic=$(readelf -d -W "$file")
  grep -qE '\(FLAGS_1\).* PIE' <<< "$dynamic" || fail "$program is not position independent"
  grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<< "$dynamic" ||
    fail "$program is bound lazily (no BIND_NOW: linked without -z now)"
  readelf -l -W "$file" | grep -q ' GNU_RELRO ' || fail "$program has no read-only relocations (GNU_RELRO)"
  imports=$(nm -D --undefined-only "$file" | awk '{print $2}' | sed 's/@.*//')
  grep -qx '__stack_chk_fail' <<< "$imports" || fail "$program has no stack protector (no __stack_chk_fail)"
  checked=$(grep -E '^__[a-z0-9_]+_chk$' <<< "$imports" | grep -vx '__stack_chk_fail')
  if ! grep -qxF "$program" < <(printf '%s\n' "${unchecked_programs[@]}"); then
    [ -n "$checked" ] || fail "$program imports no checked call (__*_chk): built without _FORTIFY_SOURCE"
  else
    [ -z "$checked" ] || fail "$program imports checked calls ($(tr '\n' ' ' <<< "$checked")): drop it from unchecked_programs"
  fi
done

lintian=$("$source/install/package_lintian.sh" "$deb" "$work" 2>&1)
case $? in
  0) ;;
  77) fail "$lintian" ;;
  *) fail "lintian: $(grep -Ev '^I: ' <<< "$lintian")" ;;
esac

# The debug symbols.
if [ -z "$dbgsym" ]; then
  fail "no debug symbols' package beside $deb"
else
  dpkg -x "$dbgsym" "$debug_root" || fail "dpkg -x $dbgsym failed"
  for path in "${programs[@]}"; do
    program=${path##*/}
    id=$(readelf -n "$root$prefix/$path" 2> /dev/null | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || { fail "$program has no build id"; continue; }
    debug=$debug_root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || { fail "no debug file for $program (build id $id)"; continue; }
    readelf -S -W "$debug" 2> /dev/null | grep -q ' \.debug_info' || fail "the debug file of $program holds no .debug_info"
  done
  if command -v gdb > /dev/null; then
    for program in halvgard-svctl halvgard-gui; do
      out=$(gdb -nx -batch -iex "set debug-file-directory $debug_root/usr/lib/debug" \
        -ex 'info line main' "$root$prefix/bin/$program" 2>&1)
      grep -qE '^Line [0-9]+ of "[^"]+\.cpp"' <<< "$out" || fail "gdb finds no file and line of main in $program: $out"
    done
  else
    fail "gdb is missing (scripts/install-deps.sh --tests installs it)"
  fi
fi

if [ $failures = 0 ]; then
  echo "package layout: all checks passed ($(basename "$deb"), $(basename "$dbgsym"))"
  exit 0
fi
echo "package layout: $failures checks failed" >&2
exit 1
