#!/bin/bash
# The Build-Depends of the Debian package against what scripts/install-deps.sh
# installs for the programs' build (its build_packages list; build-essential
# and debhelper-compat stand beside them by Debian's rules): the same names,
# so that a library the build comes to need is added to both.
#
#   build_depends_check.sh <debian/control> <scripts/install-deps.sh>
#
# Exit status 0 when they agree, 1 with the difference otherwise.
set -u
control=$1 deps=$2
listed=$(sed -n '/^build_packages=(/,/^)/p' "$deps" | sed -e 's/#.*//' -e 's/^build_packages=(//' -e 's/^)$//' |
  tr ' ' '\n' | grep . | LC_ALL=C sort)
declared=$(sed -n '/^Build-Depends:/,/^[A-Za-z-]*:/p' "$control" | sed -e 's/^Build-Depends://' -e '/^[A-Za-z-]*:/d' |
  tr ',' '\n' | sed -e 's/(.*//' -e 's/|.*//' -e 's/[[:space:]]//g' | grep . | grep -vx 'debhelper-compat' | LC_ALL=C sort)
[ -n "$listed" ] || { echo "no build_packages list in $deps" >&2; exit 1; }
if ! diff -u <(echo "$listed") <(echo "$declared") > /dev/null; then
  echo "Build-Depends of $control differ from build_packages of $deps (- install-deps.sh, + Build-Depends):" >&2
  diff -u <(echo "$listed") <(echo "$declared") | tail -n +3 >&2
  exit 1
fi
echo "Build-Depends: the $(echo "$listed" | wc -l) packages of install-deps.sh's build_packages"
