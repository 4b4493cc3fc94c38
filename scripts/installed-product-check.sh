#!/usr/bin/env bash
# The desktop client's and the admin facade's tests never talk to a product
# installed on the machine. In a private mount namespace (nothing the
# machine sees changes) a product is laid out at the installation's paths,
# /var/opt/brimvault/apps/1415 and /etc/opt/brimvault/supervisor.conf, whose
# supervisor socket only records who connects; the tests then run there, and
# the check fails when any test failed or anything connected.
#
#   scripts/installed-product-check.sh [BUILD_DIR]   (default build/test, the
#                                                     sanitized build)
# JOBS sets the parallel test jobs (default: every core). Needs root and
# unshare(1); exit status 77 with a message where it cannot run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/test}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${JOBS:-$(nproc)}

if [ "${HALVGARD_PRIVATE_MOUNTS:-}" != 1 ]; then
  if [ "$(id -u)" != 0 ] || ! command -v unshare > /dev/null || ! command -v perl > /dev/null; then
    echo "installed-product-check: needs root, unshare and perl; not run" >&2
    exit 77
  fi
  for folder in /var/opt /etc/opt; do
    if [ ! -d "$folder" ]; then
      echo "installed-product-check: $folder does not exist here; not run" >&2
      exit 77
    fi
  done
  if [ ! -x "$build/admin_tools/admin_facade/admin_facade_test" ]; then
    echo "installed-product-check: the tests of $build are not built" >&2
    exit 1
  fi
  HALVGARD_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private "$0" "$build"
fi

# From here on in the private mount namespace.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mount -t tmpfs -o mode=0755 halvgard-check /var/opt || exit 1
mount -t tmpfs -o mode=0755 halvgard-check /etc/opt || exit 1
mkdir -p /var/opt/brimvault/apps /etc/opt/brimvault
printf '[bvfw]\nconf=/etc/opt/brimvault/supervisor.conf\n' > /var/opt/brimvault/apps/1415
printf 'ListenAddress=%s\n' "$work/sv.sock" > /etc/opt/brimvault/supervisor.conf

# The installed product's supervisor: it answers nothing and writes a line
# for every connection.
cat > "$work/recorder.pl" <<'PERL'
use IO::Socket::UNIX;
my ($path, $record, $ready) = @ARGV;
my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $path, Listen => 64)
  or die "listen on $path: $!";
open(my $flag, '>', $ready) or die; close($flag);
while (my $peer = $server->accept) {
  open(my $out, '>>', $record) or die; print $out "connected\n"; close($out);
  close($peer);
}
PERL
perl "$work/recorder.pl" "$work/sv.sock" "$work/connections" "$work/listening" &
listener=$!
for _ in $(seq 100); do
  [ -e "$work/listening" ] && break
  sleep 0.1
done
if [ ! -e "$work/listening" ]; then
  echo "installed-product-check: the recording socket did not come up" >&2
  exit 1
fi

status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure \
  -R '^qtgui_(backend|widgets)_.*_test$|^qtgui_client_exit_test$' || status=1
(cd "$build/admin_tools/admin_facade" && ./admin_facade_test --gtest_brief=1) || status=1
kill "$listener" 2> /dev/null
wait "$listener" 2> /dev/null

if [ -s "$work/connections" ]; then
  echo "FAILED: $(wc -l < "$work/connections") connection(s) reached the product laid out at the installation's paths" >&2
  status=1
fi
[ "$status" = 0 ] && echo "installed-product-check: no test reached the installed product"
exit $status
