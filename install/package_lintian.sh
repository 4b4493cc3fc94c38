#!/bin/bash
# lintian on a built package, info tags included (--display-info), in a
# temporary folder of its own under <work folder> (lintian leaves the cache
# files of its ELF checks, mldbm-elf-*, in the temporary folder), removed
# after it. The package fails on any error or warning, and on the info tags
# that say it is not laid out or built as Debian's packages are: a program
# without the distribution's hardening (hardening-*) or a manual page of a
# command not on PATH (spare-manual-page). Overridden tags
# (debian/halvgard.lintian-overrides, each with its reason) do not count.
#
#   package_lintian.sh <package.deb> <work folder>
#
# Exit status 0 when lintian is content, 1 otherwise (lintian's own output
# above), 77 (skipped) when lintian is missing.
set -u
deb=$1 work=$2
command -v lintian > /dev/null ||
  { echo "skipped: lintian is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
tmp=$work/lintian-tmp
rm -rf "$tmp"
if ! mkdir -p "$work" || ! mkdir "$tmp"; then
  echo "cannot make $tmp" >&2
  exit 1
fi
out=$(TMPDIR=$tmp lintian --fail-on error,warning --display-info "$deb" 2>&1)
status=$?
rm -rf "$tmp"
[ -z "$out" ] || echo "$out"
[ "$status" = 0 ] || { echo "lintian found errors or warnings in $deb (above)" >&2; exit 1; }
refused=$(grep -E '^[EWI]: [^ ]+: (hardening-[a-z-]+|spare-manual-page) ' <<< "$out")
[ -z "$refused" ] || { echo "lintian: programs not hardened or manual pages of no command on PATH in $deb:" >&2; echo "$refused" >&2; exit 1; }
exit 0
