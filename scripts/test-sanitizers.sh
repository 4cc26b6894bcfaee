#!/usr/bin/env bash
# The sanitizer passes of the test run (scripts/test.sh runs this after the
# native suites), each in a build dir of its own:
# - AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/): every C++
#   unit and integration test, and the replay of every fuzz corpus;
# - ThreadSanitizer (build-tsan/): the suites of the cancellation channels
#   (base_tests), the hub (storage_tests) and the server with its WebSocket
#   channel (web_tests).
# The front-end, armhf and package suites run in the native pass only.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
asan_dir="${ASAN_BUILD_DIR:-build-asan}"
tsan_dir="${TSAN_BUILD_DIR:-build-tsan}"
# Unoptimised: instrumented, the coroutine-heavy server code takes three times
# as long to compile with -O2, and the suites wait on I/O, not on the CPU.
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g -DNDEBUG"
  -DTANKWRIGHT_BUILD_BENCH=OFF)

cmake -S . -B "$asan_dir" "${common[@]}" -DTANKWRIGHT_SANITIZE=address,undefined -DTANKWRIGHT_FUZZ=ON
cmake --build "$asan_dir" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$asan_dir" --output-on-failure -j"$jobs" -LE "frontend|armhf|package"

tsan_suites=(base_tests storage_tests web_tests)
cmake -S . -B "$tsan_dir" "${common[@]}" -DTANKWRIGHT_SANITIZE=thread
cmake --build "$tsan_dir" -j"$jobs" --target "${tsan_suites[@]}"
# Without address-space randomisation: the ThreadSanitizer of GCC 12 cannot
# map its shadow memory on kernels that randomise with more bits.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  setarch "$(uname -m)" -R \
  ctest --test-dir "$tsan_dir" --output-on-failure -j"$jobs" -L "^($(IFS='|'; echo "${tsan_suites[*]}"))\$"
