#!/usr/bin/env bash
# Installs what is missing, builds the program (with the front-end it
# carries) and starts the simulator on port 21171 with its database in ./data.
# Tests and benchmarks are left to scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh tankwright
exec "${BUILD_DIR:-build}/src/tankwright" -simulate -dbpath data -port 21171
