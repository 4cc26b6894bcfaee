#!/usr/bin/env bash
# Cross-builds the program for ARMv7 hard-float (Debian armhf):
#   bash scripts/build-armhf.sh [BUILD_DIR] [extra CMake arguments...]
# BUILD_DIR defaults to build/armhf; the program lands in BUILD_DIR/src/tankwright.
# Only the program is built: no test suites, no benchmarks. The front-end is
# built on this machine with node and compiled into the program as usual.
# Set BUILD_LOCK to a file to serialise the compile with other builds (flock).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build/armhf}"
shift $(($# > 0 ? 1 : 0))

bash scripts/install-armhf-deps.sh
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTANKWRIGHT_BUILD_BENCH=OFF \
  "$@"
build=(cmake --build "$build_dir" -j"$(nproc)" --target tankwright)
if [[ -n "${BUILD_LOCK:-}" ]]; then
  flock "$BUILD_LOCK" "${build[@]}"
else
  "${build[@]}"
fi
