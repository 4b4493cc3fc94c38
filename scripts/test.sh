#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test (the kept fuzz inputs
# included), then runs the tests that start threads under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

build=${BUILD_DIR:-build/test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_SANITIZE=ON -DHALVGARD_TESTS=ON
cmake --build "$build" -j "$jobs"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  ctest --test-dir "$build" --output-on-failure -j "$jobs"

# ThreadSanitizer, in a build of its own: the tests of the libraries whose
# tests start threads. Three tests misuse a mutex or a thread on purpose to
# check the error they get, which ThreadSanitizer reports before they can:
#   CMutexTest.ErrorCheckingMutexReportsRelockAndForeignUnlock  unlocks a mutex another thread holds
#   CGuardTest.OverRealMutexes                                  unlocks a mutex behind its guard's back
#   ThreadTest.JoinFromTheThreadItselfFailsAndKeepsTheState     joins a thread from that thread
# The tests that compare how reading time grows with the size of a file start
# no thread, and under ThreadSanitizer's instrumentation the time measures
# its bookkeeping more than the reader: they run in the build above only.
tsan_build=${TSAN_BUILD_DIR:-build/tsan}
tsan_tests=(common_files_test fabric_test spoor_test libnet_test loom_protocol_test
            loom_serialize_util_test loom_supervisor_client_test sv_protocol_test
            sv_signals_test sv_process_manager_test sv_product_test sv_service_test
            standins_test qtgui_backend_event_thread_test)
tsan_skipped='CMutexTest\.ErrorCheckingMutexReportsRelockAndForeignUnlock$|CGuardTest\.OverRealMutexes$|ThreadTest\.JoinFromTheThreadItselfFailsAndKeepsTheState$|InLinearTime$'
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVGARD_TSAN=ON -DHALVGARD_TESTS=ON
cmake --build "$tsan_build" -j "$jobs" --target "${tsan_tests[@]}"
# Only those programs were built: the others' placeholders are left out.
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1} \
  ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" -E "_NOT_BUILT|$tsan_skipped"
