#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator on port 21171
# with its database in ./data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/src/tankwright" -simulate -dbpath data -port 21171
