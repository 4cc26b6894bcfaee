#!/usr/bin/env bash
# Builds the Debian package of Tankwright:
#   bash scripts/package.sh [armhf|native]     (default: armhf, for the fill station)
# armhf cross-builds into ${ARMHF_BUILD_DIR:-build/armhf} (scripts/build-armhf.sh);
# native builds the program for this machine into ${BUILD_DIR:-build}.
# The package lands in ${PACKAGE_DIR:-build/packages}/tankwright_<version>_<arch>.deb.
# Set BUILD_LOCK to a file to serialise the compile with other builds (flock).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
package_dir="${PACKAGE_DIR:-$build_dir/packages}"

locked() {
  if [[ -n "${BUILD_LOCK:-}" ]]; then flock "$BUILD_LOCK" "$@"; else "$@"; fi
}

case "${1:-armhf}" in
  armhf)
    arch=armhf
    program_dir="${ARMHF_BUILD_DIR:-$build_dir/armhf}"
    bash scripts/build-armhf.sh "$program_dir"
    ;;
  native)
    arch="$(dpkg --print-architecture)"
    program_dir="$build_dir"
    bash scripts/install-deps.sh
    cmake -S . -B "$program_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    locked cmake --build "$program_dir" -j"$(nproc)" --target tankwright
    ;;
  *)
    echo "usage: $0 [armhf|native]" >&2
    exit 2
    ;;
esac

bash packaging/build-deb.sh "$arch" "$program_dir/src/tankwright" "$package_dir"
