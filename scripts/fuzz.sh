#!/usr/bin/env bash
# Fuzzes one target with libFuzzer: scripts/fuzz.sh <target> [libFuzzer options]
# (for instance -max_total_time=60). Builds with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build/fuzz; new finds land in the target's
# corpus folder, to be kept as regression cases.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=${1:?usage: scripts/fuzz.sh <target> [libFuzzer options]}
shift
build=${BUILD_DIR:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVGARD_TESTS=OFF -DHALVGARD_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link"
cmake --build "$build" -j3 --target "fuzz_$target"
clang++ -std=c++20 -fsanitize=fuzzer,address,undefined fuzz/libfuzzer_main.cpp \
  "$build/fuzz/libfuzz_$target.a" $(cat "$build/fuzz/fuzz_$target.libs" 2>/dev/null || true) \
  -o "$build/fuzz_$target" -Wl,--start-group $(find "$build" -name '*.a' | tr '\n' ' ') -Wl,--end-group \
  -lboost_regex -lboost_program_options -lexpat -lpthread
mkdir -p "fuzz/corpus/$target"
exec "$build/fuzz_$target" "fuzz/corpus/$target" "$@"
