#!/usr/bin/env bash
# The Debian package end to end, on this machine, as root: builds it
# (install/package_build.sh: from a copy of the tree, in build/package-check),
# runs lintian on it (install/package_lintian.sh: info tags included),
# installs it with `apt-get install ./halvgard_*.deb`, checks what the
# installation made known to the system (the programs on the default PATH,
# the set-user-ID client through its link, the manual pages found by `man`,
# the unit verified by systemd-analyze and enabled, the registry's folder),
# lays out the product's configuration as the product's
# installation would (the application information file and
# supervisor.conf, which the package does not ship), starts the supervisor
# through the installed paths and asks it for its status and applications,
# stops it, removes the configuration again and purges the package. Then
# nothing of it may be left: no file or folder named after the product or
# the package anywhere on the root file system, no package installed or
# removed beside it.
#
# Where systemd runs as init the supervisor starts as a service
# (`systemctl start halvgard-supervisor`); elsewhere (a container, CI) by
# the documented start command, `halvgard-supervisor` on root's default
# PATH, and stops by `halvgard-svctl --stop-supervisor`.
#
# Exit status 0 when every step passed; 1 when one failed (said in one line
# "package-check.sh: ..."; what it installed is purged all the same); 3 when
# the machine already holds the package or a product's configuration, which
# the check leaves alone.
set -u -o pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
work=$root/build/package-check
prefix=/opt/brimvault/halvgard
fail() { echo "package-check.sh: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "run as root (it installs and purges the package)"
if dpkg-query -W -f='${Status}' halvgard 2> /dev/null | grep -q 'installed\|config-files'; then
  echo "package-check.sh: the package halvgard is on this machine already: left alone" >&2
  exit 3
fi
for path in /var/opt/brimvault /etc/opt/brimvault /run/brimvault "$prefix"; do
  if [ -e "$path" ]; then
    echo "package-check.sh: $path exists (a product's installation, or a run's layout): left alone" >&2
    exit 3
  fi
done
scripts/install-deps.sh --tests || fail "installing the build tools failed (scripts/install-deps.sh --tests)"

# What is there before: the paths named after the product or the package
# (the pseudo and scratch file systems left out), and the packages.
snapshot() {
  { find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /work \
      -o -path "$root" -o -path /var/cache/apt -o -path /var/lib/apt/lists -o -path /var/cache/man \) \
      -prune -o \( -iname '*halvgard*' -o -iname '*brimvault*' \) -print 2> /dev/null
    find /run -maxdepth 2 \( -iname '*halvgard*' -o -iname '*brimvault*' \) -print 2> /dev/null
  } | LC_ALL=C sort -u
}
# man-db's cache of formatted pages: what the check's own `man` runs (and
# systemd-analyze's, for the unit's Documentation=) put there, which
# man-db's daily clean-up would remove once the pages are gone.
man_cache() { find /var/cache/man -iname '*halvgard*' 2> /dev/null | LC_ALL=C sort; }
packages() { dpkg-query -W -f='${Package} ${Status}\n' | LC_ALL=C sort; }
before=$(snapshot)
man_cache_before=$(man_cache)
packages_before=$(packages)

start=$(date +%s)
install/package_build.sh "$root" "$work" || fail "the package build failed (install/package_build.sh; its log: $work/build.log)"
echo "package-check.sh: built $(cd "$work" && echo halvgard*.deb) in $(($(date +%s) - start)) s"
deb=$(ls "$work"/halvgard_*.deb)

echo "package-check.sh: lintian"
# Errors, warnings, and the info tags of hardening and of pages of no command
# on PATH fail (install/package_lintian.sh).
install/package_lintian.sh "$deb" "$work" ||
  fail "lintian refused $deb (above; a missing lintian: scripts/install-deps.sh --tests)"

installed=0
conf_made=0
# Whatever ends the check, what it laid out goes again.
cleanup() {
  local status=$?
  if [ -s /run/brimvault/supervisor.pid ]; then
    local pid
    pid=$(cat /run/brimvault/supervisor.pid)
    # Signalled only when the pid runs the installed supervisor's image.
    "$prefix/bin/halvgard-svctl" --stop-supervisor > /dev/null 2>&1 ||
      { [ "$(readlink "/proc/$pid/exe" 2> /dev/null)" = "$prefix/bin/halvgard-supervisor" ] &&
        kill -TERM "$pid" 2> /dev/null; }
  fi
  if [ $conf_made = 1 ]; then
    rm -f /var/opt/brimvault/apps/1415 /etc/opt/brimvault/supervisor.conf
    rmdir /var/opt/brimvault/apps /etc/opt/brimvault 2> /dev/null
  fi
  if [ $installed = 1 ] && dpkg-query -W halvgard > /dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y halvgard > "$work/purge.log" 2>&1 < /dev/null ||
      { cat "$work/purge.log" >&2; status=1; }
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "package-check.sh: apt-get install $deb"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$work/install.log" 2>&1 < /dev/null ||
  { cat "$work/install.log" >&2; fail "apt-get install $deb failed"; }

# What the installation made known to the system. The programs are on the
# default PATH of root and of every user (Debian's login.defs), as the
# documented commands name them, and man finds each one's page.
root_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
user_path=/usr/local/bin:/usr/bin:/bin:/usr/games
on_path() { env -i PATH="$root_path" LANG=C.UTF-8 "$@"; }
for program in halvgard-control halvgard-gui halvgard-svctl halvgard-supervisor; do
  found=$(on_path sh -c "command -v $program") || fail "$program is not on root's default PATH"
  [ "$(readlink -f "$found")" = "$prefix/bin/$program" ] || fail "$program on PATH is $found, not the installed one"
  page=$(env -u MANPATH man -w "$program" 2>&1) || fail "man does not find $program: $page"
done
for program in halvgard-control halvgard-gui halvgard-svctl; do
  env -i PATH="$user_path" sh -c "command -v $program" > /dev/null || fail "$program is not on a user's default PATH"
done
# The set-user-ID client through its link, as an ordinary user: it starts,
# gives its rights up and answers.
if command -v setpriv > /dev/null && getent passwd nobody > /dev/null; then
  out=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups -- env -i PATH="$user_path" halvgard-gui --help 2>&1) ||
    fail "halvgard-gui --help through its link as nobody failed: $out"
  grep -q '^Usage: halvgard-gui' <<< "$out" || fail "halvgard-gui --help as nobody said: $out"
fi
out=$(systemd-analyze verify /lib/systemd/system/halvgard-supervisor.service 2>&1)
[ -z "$out" ] || fail "systemd-analyze verify on the installed unit: $out"
[ -L /etc/systemd/system/multi-user.target.wants/halvgard-supervisor.service ] ||
  fail "the unit is not enabled (no link in /etc/systemd/system/multi-user.target.wants)"
[ "$(stat -c '%a %U' /var/opt/brimvault/data/supervisor 2>&1)" = "700 root" ] ||
  fail "the registry's folder is not root's with mode 0700: $(ls -ld /var/opt/brimvault/data/supervisor 2>&1)"
[ "$(stat -c '%a %U' "$prefix/bin/halvgard-gui")" = "4755 root" ] ||
  fail "the desktop client is not set-user-ID root: $(ls -l "$prefix/bin/halvgard-gui")"

# The product's configuration, as its installation writes it; the traces in
# the work folder.
mkdir -p "$work/trace" /var/opt/brimvault/apps /etc/opt/brimvault || fail "cannot make the product's folders"
conf_made=1
cat > /var/opt/brimvault/apps/1415 << INFO || fail "cannot write /var/opt/brimvault/apps/1415"
[supervisor]
conf=/etc/opt/brimvault/supervisor.conf
bin=$prefix/bin/halvgard-supervisor
[bvfw]
conf=/etc/opt/brimvault/supervisor.conf
[paths]
run=/var/run/brimvault
var=/var/opt/brimvault/data
[credentials]
user=root
group=root
INFO
cat > /etc/opt/brimvault/supervisor.conf << CONFIG || fail "cannot write /etc/opt/brimvault/supervisor.conf"
ListenAddress=/var/run/brimvault/supervisor
PathToStorage=/var/opt/brimvault/data/supervisor/supervisor.db
TraceFileName=$work/trace/supervisor_trace.log
TraceLevel=Info
TempFolder=/tmp
PidFile=/var/run/brimvault/supervisor.pid
CONFIG

if [ -d /run/systemd/system ]; then
  echo "package-check.sh: systemctl start halvgard-supervisor"
  systemctl start halvgard-supervisor || fail "systemctl start halvgard-supervisor failed: $(systemctl status halvgard-supervisor 2>&1)"
else
  echo "package-check.sh: systemd does not run as init here: halvgard-supervisor"
  on_path halvgard-supervisor || fail "the installed supervisor did not start (traces: $work/trace)"
fi
on_path halvgard-svctl --supervisor-status || fail "the installed supervisor does not answer"
on_path halvgard-svctl --get-app-list || fail "the installed supervisor lists no applications"
[ -f /var/opt/brimvault/data/supervisor/supervisor.db ] || fail "the supervisor made no registry"

if [ -d /run/systemd/system ]; then
  systemctl stop halvgard-supervisor || fail "systemctl stop halvgard-supervisor failed"
else
  on_path halvgard-svctl --stop-supervisor || fail "halvgard-svctl --stop-supervisor failed"
fi
# The tree has ended once the small watchdog has removed its pid file.
for _ in $(seq 100); do [ -e /run/brimvault/supervisor.pid ] || break; sleep 0.1; done
[ ! -e /run/brimvault/supervisor.pid ] || fail "the supervisor's tree did not end"

# The product goes first (its configuration), then the package.
rm -f /var/opt/brimvault/apps/1415 /etc/opt/brimvault/supervisor.conf
rmdir /var/opt/brimvault/apps /etc/opt/brimvault || fail "the product's folders hold more than the check wrote"
conf_made=0
echo "package-check.sh: apt-get purge halvgard"
DEBIAN_FRONTEND=noninteractive apt-get purge -y halvgard > "$work/purge.log" 2>&1 < /dev/null ||
  { cat "$work/purge.log" >&2; fail "apt-get purge halvgard failed"; }
installed=0

formatted=$(comm -13 <(echo "$man_cache_before") <(man_cache) | grep .)
if [ -n "$formatted" ]; then
  echo "package-check.sh: removing man-db's cached pages the check made: $(echo "$formatted" | tr '\n' ' ')"
  echo "$formatted" | xargs rm -f
fi
after=$(snapshot)
left=$(diff <(echo "$before") <(echo "$after"))
[ -z "$left" ] || fail "the purge left or changed: $left"
changed=$(diff <(echo "$packages_before") <(packages))
[ -z "$changed" ] || fail "packages other than halvgard changed: $changed"
echo "package-check.sh: built, lintian clean, installed, started, stopped and purged; nothing left"
