#!/usr/bin/env bash
# Installs every Debian package the build and the tests need; with --bench
# (or HALVGARD_BENCH_DEPS=1) also what only the benchmarks in bench/ build
# against, so the test run stays lean.
# Idempotent: when everything is already there it returns without touching apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libboost-dev libboost-regex-dev libboost-program-options-dev
  libexpat1-dev libxml2-dev libxslt1-dev
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang  # the thread-safety build of scripts/test.sh
  shellcheck  # the scripts' own check, a test
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
  # Qt's own texts (buttons, file dialogs) in the desktop client's languages.
  qt6-translations-l10n
  # The desktop client's end-to-end tests: a virtual X display with a tray,
  # synthetic input and screenshots.
  xvfb xauth trayer xdotool imagemagick
)

bench_packages=(
  libprotobuf-dev protobuf-compiler
  s6
  runit
)

if [[ "${1:-}" == "--bench" || "${HALVGARD_BENCH_DEPS:-0}" == "1" ]]; then
  packages+=("${bench_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
