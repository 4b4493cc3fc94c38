#!/usr/bin/env bash
# Builds the user query fuzz target with clang and libFuzzer (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs it on a copy of the corpus for
# SECONDS seconds (default 60). New finds worth keeping go into
# fuzz/corpus/user_query/ by hand, where the ordinary tests replay them.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHALVGARD_TESTS=OFF -DHALVGARD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j3 --target user_query_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/user_query/* "$work"/
"$build"/admin_tools/console_plugin/opl/user_query_fuzzer -max_total_time="$seconds" \
  -max_len=4096 -artifact_prefix="$work/" "$work"
