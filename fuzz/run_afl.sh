#!/usr/bin/env bash
# Coverage-guided fuzzing of the targets under fuzz/ with AFL++ (Debian's
# afl++ package) through its GCC plugin: clang cannot compile this code base.
#
#   fuzz/run_afl.sh build                     build every target into $AFL_BUILD_DIR
#   fuzz/run_afl.sh run SECONDS [TARGET...]   fuzz each target (default: all) for SECONDS
#   fuzz/run_afl.sh stats [TARGET...]         executions and findings so far
#
# A run uses every core: one main instance and one secondary per further
# core. It starts from fuzz/corpus/<target> and resumes the findings of
# earlier runs in $AFL_BUILD_DIR/findings/<target>. Crashes and hangs land in
# .../findings/<target>/*/crashes and .../hangs; once a fault is mended, its
# input goes into fuzz/corpus/<target>, where CTest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="$(realpath -m "${AFL_BUILD_DIR:-build-afl}")"
driver=/usr/lib/afl/libAFLDriver.a
all_targets=(parse_line line_splitter json_measurement json_settings json_mod json_print list_query path_route
  parse_int cp1252 http_request)

# Debian 12's afl++ was built against gcc 12.2.0-14, and its GCC plugin
# refuses the later point release 12.2.0-14+deb12u1 only because the
# configure line (package version, build path) differs. Same GCC release,
# same plugin interface: use a copy of the plugin whose version check
# compares everything but the configure line.
use_plugin() {
  local probe="$build_dir/probe"
  mkdir -p "$probe"
  echo 'int main() { return 0; }' >"$probe/probe.cpp"
  if AFL_QUIET=1 afl-g++-fast "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then return; fi
  local path="$build_dir/afl-path"
  rm -rf "$path" && mkdir -p "$path"
  for f in /usr/lib/afl/*; do ln -s "$f" "$path/"; done
  rm "$path/afl-gcc-pass.so"
  # The new name has the old one's length, so the symbol table stays intact.
  perl -0777 -pe 's/\0plugin_default_version_check\0/\0tankwright_gcc_version_okay_\0/' \
    /usr/lib/afl/afl-gcc-pass.so >"$path/afl-gcc-pass.so"
  cat >"$path/version_check.c" <<'C'
#include <string.h>
struct plugin_gcc_version { const char *basever, *datestamp, *devphase, *revision, *configuration_arguments; };
int tankwright_gcc_version_okay_(const struct plugin_gcc_version* a, const struct plugin_gcc_version* b) {
  return strcmp(a->basever, b->basever) == 0 && strcmp(a->datestamp, b->datestamp) == 0 &&
         strcmp(a->devphase, b->devphase) == 0 && strcmp(a->revision, b->revision) == 0;
}
C
  gcc -shared -fPIC -O2 "$path/version_check.c" -o "$path/version_check.so"
  export AFL_PATH="$path" LD_PRELOAD="$path/version_check.so"
  AFL_QUIET=1 afl-g++-fast "$probe/probe.cpp" -o "$probe/probe"
}

build() {
  command -v afl-g++-fast >/dev/null || { echo "afl-g++-fast missing: apt-get install afl++" >&2; exit 1; }
  use_plugin
  # Cheap checks that turn silent corruption into crashes the fuzzer sees.
  AFL_QUIET=1 AFL_HARDEN=1 cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=afl-g++-fast -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS \
    -DBUILD_TESTING=OFF -DTANKWRIGHT_FUZZ=ON -DTANKWRIGHT_FUZZ_DRIVER="$driver" ${CMAKE_ARGS:-}
  AFL_QUIET=1 AFL_HARDEN=1 cmake --build "$build_dir" -j"$(nproc)" --target "${all_targets[@]/#/fuzz_}"
}

stat_sum() {  # stat_sum TARGET KEY: the key summed over the target's instances
  local total=0 value
  for file in "$build_dir"/findings/"$1"/*/fuzzer_stats; do
    [ -e "$file" ] || continue
    value=$(awk -F: -v key="$2" '$1 ~ "^"key" *$" { gsub(/ /, "", $2); print $2 }' "$file")
    total=$((total + ${value:-0}))
  done
  echo "$total"
}

stats() {
  printf '%-18s %14s %8s %8s %8s\n' target executions corpus crashes hangs
  for t in "$@"; do
    printf '%-18s %14s %8s %8s %8s\n' "$t" "$(stat_sum "$t" execs_done)" \
      "$(stat_sum "$t" corpus_count)" "$(stat_sum "$t" saved_crashes)" "$(stat_sum "$t" saved_hangs)"
  done
}

run() {
  local seconds="$1"
  shift
  local targets=("$@")
  ((${#targets[@]})) || targets=("${all_targets[@]}")
  export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_AUTORESUME=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
  for t in "${targets[@]}"; do
    local binary="$build_dir/fuzz/fuzz_$t" out="$build_dir/findings/$t" dict=()
    [ -x "$binary" ] || { echo "$binary missing: run '$0 build' first" >&2; exit 1; }
    [ -e "fuzz/dict/$t.dict" ] && dict=(-x "fuzz/dict/$t.dict")
    mkdir -p "$out"
    local pids=()
    for ((i = 1; i < $(nproc); i++)); do
      afl-fuzz -S "s$i" -i "fuzz/corpus/$t" -o "$out" -V "$seconds" "${dict[@]}" -- "$binary" >"$out/s$i.log" 2>&1 &
      pids+=($!)
    done
    afl-fuzz -M main -i "fuzz/corpus/$t" -o "$out" -V "$seconds" "${dict[@]}" -- "$binary" >"$out/main.log" 2>&1 ||
      { echo "afl-fuzz failed for $t, see $out/main.log" >&2; tail -20 "$out/main.log" >&2; }
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    stats "$t" | tail -n 1
  done
}

case "${1:-}" in
  build) build ;;
  run) [ $# -ge 2 ] || { echo "usage: $0 run SECONDS [TARGET...]" >&2; exit 2; }; shift; run "$@" ;;
  stats) shift; if (($#)); then stats "$@"; else stats "${all_targets[@]}"; fi ;;
  *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
