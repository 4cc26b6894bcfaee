#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The armhf program for the armhf and package tests, built before the suites
# run so that its compile does not compete with them.
bash scripts/build-armhf.sh "${BUILD_DIR:-build}/armhf"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
# The C++ suites again under AddressSanitizer, UndefinedBehaviorSanitizer and
# ThreadSanitizer, with the replay of every fuzz corpus.
bash scripts/test-sanitizers.sh
