#!/usr/bin/env bash
# Soak run of the program (not part of the test suites): 200 live clients,
# 20 analyzer readings a second through a pseudo-terminal, list and search
# requests and a save every second, for 10 minutes. Prints the program's
# resident memory every 30 s and a summary at the end; exits 1 on any error,
# lost or duplicated reading or lost save. Options go to the soak program:
#   scripts/soak.sh [--minutes 10] [--clients 200] [--rate 20]
# Uses the build in build/ (or $BUILD_DIR), as scripts/build.sh leaves it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
cmake --build "$build_dir" -j"$(nproc)" --target tankwright tankwright_soak
exec "$build_dir/tests/soak/tankwright_soak" "$@"
