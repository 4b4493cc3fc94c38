#!/usr/bin/env bash
# A short tour of halvgard-control on this machine, as root: installs what is
# missing, builds the programs, writes the application information file and
# the supervisor's configuration as an installation would, starts the
# stand-in product with a stand-in supervisor, runs a few commands and stops
# the stand-ins again.
#
# The supervisor is played by the stand-in product until halvgard-supervisor
# starts the product itself; SUPERVISOR=real will then start the real one
# instead (not yet available: the script refuses it).
#
# Environment: BUILD_DIR (default build/run), SKIP_INSTALL=1 and SKIP_BUILD=1
# to reuse what is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${BUILD_DIR:-build/run}
supervisor=${SUPERVISOR:-standin}

# Where an installation puts things. The application information file's path
# is fixed in the programs; the rest is what that file and the supervisor's
# configuration name.
app_info=/var/opt/brimvault/apps/1415
sv_conf=/etc/opt/brimvault/halvgard-supervisor.conf
var_dir=/var/opt/brimvault/data
run_dir=/var/run/halvgard
sv_socket=$run_dir/supervisor.sock
bl_socket=$run_dir/bl.sock
marker="; written by scripts/run.sh"

if [[ $(id -u) -ne 0 ]]; then
  echo "run.sh: run as root (it writes $app_info and $sv_conf)" >&2
  exit 1
fi
if [[ $supervisor != standin ]]; then
  echo "run.sh: only SUPERVISOR=standin can run yet" >&2
  exit 1
fi

[[ ${SKIP_INSTALL:-0} == 1 ]] || scripts/install-deps.sh
if [[ ${SKIP_BUILD:-0} != 1 ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVGARD_TESTS=OFF
  cmake --build "$build" --target halvgard-control halvgard-standin-product
fi
control=$build/admin_tools/console_plugin/halvgard-control
product=$build/standins/halvgard-standin-product

# An installation's files: never over files this script did not write.
write_file() {  # path, mode, content
  if [[ -e $1 ]] && ! grep -qF "$marker" "$1"; then
    echo "run.sh: $1 exists and was not written by run.sh; leaving it alone" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$1")"
  printf '%s\n%s' "$marker" "$3" > "$1"
  chmod "$2" "$1"
}
mkdir -p "$var_dir" "$run_dir"
chmod 0755 "$var_dir"
chmod 0700 "$run_dir"
write_file "$app_info" 0644 "[bvfw]
conf=$sv_conf
[paths]
var=$var_dir
"
write_file "$sv_conf" 0644 "listenaddress=\"$sv_socket\"
"

rm -f "$sv_socket" "$bl_socket"
"$product" "$bl_socket" --supervisor "$sv_socket" --events 3 &
product_pid=$!
trap 'kill -TERM $product_pid 2>/dev/null || true; wait $product_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -S $sv_socket ]] && break; sleep 0.1; done

step() { printf '\n$ halvgard-control %s\n' "$*"; }
status() { echo "(exit status $1)"; }

step --help
"$control" --help | head -n 12 || true

step --wait-events "(stopped with SIGINT after 2 s)"
set +e
timeout -s INT 2 "$control" --wait-events
status $?

step --wait-events --file "$var_dir/events.xml" "(stopped with SIGINT after 2 s)"
timeout -s INT 2 "$control" --wait-events --file "$var_dir/events.xml"
status $?
cat "$var_dir/events.xml"

step -T --get-task-list "(its family is not built yet)"
"$control" -T --get-task-list
status $?

step --wait-events --file "''"
"$control" --wait-events --file ''
status $?
set -e
