#!/usr/bin/env bash
# Installs the Debian packages a build needs (the unit tests included, which
# the default configuration builds); with --tests also what the tests that
# run the programs end to end use (scripts/test.sh asks for it), with --bench
# (or HALVGARD_BENCH_DEPS=1) what only the benchmarks in bench/ build and run
# against. The options may be combined.
# Idempotent: when everything is already there it returns without touching apt.
set -euo pipefail

# What the programs' build needs, beside the compiler (build-essential):
# exactly the Build-Depends of debian/control, which the test
# PackageBuildDepends holds to this list.
build_packages=(
  cmake ninja-build pkg-config
  libboost-dev libboost-regex-dev libboost-program-options-dev
  libexpat1-dev
  libsqlite3-dev
  # The XML normaliser (Loom/xml_normaliser) transforms with libxslt over
  # libxml2; the statistics reports' tests read the HTML with libxml2 too.
  libxml2-dev libxslt1-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
  # The desktop client asks the X server whether its display answers before
  # Qt starts.
  libxcb1-dev
)

packages=(
  build-essential ccache "${build_packages[@]}"
  # The unit tests, which the default configuration builds, and the tool
  # their event-log checks compare with.
  libgtest-dev libgmock-dev sqlite3
  # Qt's own texts (buttons, file dialogs) in the desktop client's languages.
  qt6-translations-l10n
)

test_packages=(
  clang  # the sanitized and the thread-safety builds of scripts/test.sh
  libclang-rt-dev  # clang's sanitizer runtimes
  lld  # links the sanitizer builds of scripts/test.sh in less than half the time
  shellcheck  # the scripts' own check, a test
  # The desktop client's end-to-end tests: a virtual X display with a tray,
  # synthetic input and screenshots.
  xvfb xauth trayer xdotool imagemagick
  # The hung-service trial reads the screen's pixels back over its own X
  # connection.
  libx11-dev
  # The install check: the desktop entry's validator, the manual pages'
  # formatter.
  desktop-file-utils man-db groff-base
  # The Debian package's build and checks (install/package_layout.sh,
  # scripts/package-check.sh), and the debugger that reads its debug files.
  debhelper dpkg-dev fakeroot lintian gdb
)

bench_packages=(
  libbenchmark-dev
  libprotobuf-dev protobuf-compiler
  s6
  runit
)

for option in "$@"; do
  case $option in
    --tests)
      packages+=("${test_packages[@]}")
      # The package depends on systemd-tmpfiles for its registry folder:
      # systemd has it; a machine without systemd (a container) gets the
      # standalone one before the package check looks at what is installed.
      command -v systemd-tmpfiles > /dev/null || packages+=(systemd-standalone-tmpfiles)
      ;;
    --bench) packages+=("${bench_packages[@]}") ;;
    *) echo "usage: $0 [--tests] [--bench]" >&2; exit 2 ;;
  esac
done
if [[ "${HALVGARD_BENCH_DEPS:-0}" == "1" ]]; then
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
