#!/usr/bin/env bash
# Checks the packaged service unit with systemd's own tools, against a root
# folder holding the package's files and this machine's system units:
# `systemd-analyze verify` must accept it without a single complaint (it only
# warns about unknown keys and bad values), and the offline security review
# must rate the sandbox at most 2.5 of 10 ("OK").
#   unit_verify_test.sh NATIVE_PROGRAM
# Exits 77 (skipped) where systemd-analyze is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$1"
if ! command -v systemd-analyze >/dev/null; then
  echo "skipped: no systemd-analyze on this machine"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

deb="$(bash "$here/../../packaging/build-deb.sh" "$(dpkg --print-architecture)" "$program" "$work")"
root="$work/root"
mkdir -p "$root/lib/systemd"
cp -a /lib/systemd/system "$root/lib/systemd/"
dpkg-deb -x "$deb" "$root"
unit=/lib/systemd/system/tankwright.service

passed=0 failed=0
complaints="$(systemd-analyze verify --root="$root" "$unit" 2>&1)" && status=0 || status=$?
if ((status == 0)) && [[ -z "$complaints" ]]; then
  echo "ok - systemd-analyze verify"
  passed=$((passed + 1))
else
  echo "not ok - systemd-analyze verify (status $status):"
  echo "$complaints"
  failed=$((failed + 1))
fi

review="$(systemd-analyze security --offline=true --threshold=25 --root="$root" "$unit" 2>&1)" && status=0 || status=$?
if ((status == 0)); then
  echo "ok - sandbox $(grep -o 'Overall exposure level.*' <<<"$review")"
  passed=$((passed + 1))
else
  echo "not ok - sandbox review (status $status):"
  echo "$review"
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
((failed == 0))
