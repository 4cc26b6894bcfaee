#!/usr/bin/env bash
# Runs every benchmark: the micro-benchmarks, then the load tool against the
# real program. Figures are medians of ROUNDS rounds (default 5).
#   bench/run.sh [build dir]        (default: $BUILD_DIR or build)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-${BUILD_DIR:-build}}"
rounds="${ROUNDS:-5}"

# The load tool drives HTTP through wrk (Debian package wrk) and compares
# GET /api/version with a private nginx that it starts and stops itself
# (Debian package nginx; the package's own service plays no part).
install_package() {
  echo "$1 is missing: installing the Debian package"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q --no-install-recommends "$1" || { apt-get update -q && apt-get install -y -q --no-install-recommends "$1"; }
}
command -v wrk >/dev/null || install_package wrk
[ -x /usr/sbin/nginx ] || install_package nginx

cmake --build "$build_dir" --target tankwright tankwright_micro_bench tankwright_load

echo "== micro-benchmarks (median of $rounds repetitions)"
"$build_dir/bench/tankwright_micro_bench" --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true \
  --benchmark_filter="${MICRO_FILTER:-.}" 2>&1 | grep -v -E '_(mean|stddev|cv) '

echo "== load on the real program"
load=("$build_dir/bench/tankwright_load" --binary="$build_dir/src/tankwright"
      --post-script=bench/post_measurement.lua --sign-script=bench/sign_measurement.lua
      --search-script=bench/search_cylinders.lua --rounds="$rounds")
# The program listens on all interfaces; in a network namespace of its own
# only loopback exists, so nothing outside the machine can reach it.
if unshare --net true 2>/dev/null && command -v ip >/dev/null; then
  unshare --net sh -c 'ip link set lo up && exec "$@"' sh "${load[@]}"
else
  echo "(no network namespace here: the program listens on all interfaces while it runs)"
  "${load[@]}"
fi
