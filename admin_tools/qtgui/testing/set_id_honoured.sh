#!/bin/bash
# Whether the kernel gives a program started from FOLDER the rights its
# set-user-ID bit names. It does not where the folder's file system is
# mounted nosuid, or in a process tree that has given up new privileges
# (many containers), and then the tests of set-id runs have nothing to test.
#
#   set_id_honoured.sh FOLDER
#
# Exit status 0 when it does; otherwise 77 (the tests' "skipped") with the
# reason on standard output.
set -u
folder=$1
if [ "$(id -u)" != 0 ] || ! getent passwd nobody > /dev/null; then
  echo "skipped: needs root and the user nobody to make a set-user-ID copy"
  exit 77
fi
if grep -q '^NoNewPrivs:[[:space:]]*1' /proc/self/status; then
  echo "skipped: this process tree runs with no_new_privs: set-id bits are ignored"
  exit 77
fi
probe=$(mktemp -d "$folder/set_id_honoured.XXXXXX") || exit 1
trap 'rm -rf "$probe"' EXIT
cp "$(command -v id)" "$probe/id" && chown nobody "$probe/id" && chmod 4755 "$probe/id" &&
  chmod 0755 "$probe" || exit 1
if [ "$("$probe/id" -u)" != "$(id -u nobody)" ]; then
  echo "skipped: a set-user-ID program in $folder keeps its caller's rights (nosuid, or a container's limits)"
  exit 77
fi
exit 0
