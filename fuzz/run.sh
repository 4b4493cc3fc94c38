#!/usr/bin/env bash
# fuzz/run.sh TARGET [SECONDS]
#
# Builds fuzz/TARGET with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it on a copy of fuzz/corpus/TARGET for
# SECONDS seconds (default 60). Finds worth keeping are copied into
# fuzz/corpus/TARGET/ by hand; the ordinary tests replay that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?target, for example user_query or filter_text}
seconds=${2:-60}
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHALVGARD_TESTS=OFF -DHALVGARD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j3 --target "${target}_fuzzer"
binary=$(find "$build" -name "${target}_fuzzer" -type f -perm -u+x | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "fuzz/corpus/$target"/* "$work"/
"$binary" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$work/" "$work"
