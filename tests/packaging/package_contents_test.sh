#!/usr/bin/env bash
# Builds the Debian package for this machine and for armhf from the built
# programs and inspects both with dpkg-deb: control fields and dependencies,
# the files and their modes, the program's architecture, the service unit,
# and maintainer scripts that never remove the fill book.
#   package_contents_test.sh NATIVE_PROGRAM ARMHF_PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
native_program="$1" armhf_program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
fail() { echo "not ok - $*"; failed=$((failed + 1)); }
ok() { echo "ok - $*"; passed=$((passed + 1)); }
expect() { # expect DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# The runtime libraries of Debian 12 that the program links, as dpkg-shlibdeps
# names them, plus what the maintainer scripts and the printing need.
required_depends=(adduser cups-client libc6 libstdc++6 libgcc-s1 libboost-json1.81.0 libboost-url1.81.0
  libsqlite3-0 libhpdf-2.3.0 libre2-9 libfmt9 libutf8proc2)

# Unit settings the installer relies on: the user, the database folder, restart
# after a crash, start at boot, and the sandbox.
required_unit_lines=(
  "User=tankwright"
  "ExecStart=/usr/bin/tankwright -dbpath /var/lib/tankwright"
  "Restart=on-failure"
  "KillSignal=SIGTERM"
  "StateDirectory=tankwright"
  "LimitNOFILE=65536"
  "ProtectSystem=strict"
  "ReadWritePaths=/var/lib/tankwright"
  "ProtectHome=yes"
  "PrivateTmp=yes"
  "NoNewPrivileges=yes"
  "WantedBy=multi-user.target"
)

inspect() { # inspect ARCH PROGRAM MACHINE
  local arch="$1" program="$2" machine="$3"
  local deb
  deb="$(bash "$here/../../packaging/build-deb.sh" "$arch" "$program" "$work/$arch")"
  local x="$work/$arch/x"
  dpkg-deb -x "$deb" "$x"
  dpkg-deb -e "$deb" "$x/DEBIAN"

  expect "$arch: file name" test "$(basename "$deb")" = "tankwright_$(dpkg-deb -f "$deb" Version)_$arch.deb"
  expect "$arch: Package and Architecture" test "$(dpkg-deb -f "$deb" Package Architecture | tr '\n' ' ')" = \
    "Package: tankwright Architecture: $arch "

  local depends names missing=()
  depends="$(dpkg-deb -f "$deb" Depends)"
  names="$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")"
  for name in "${required_depends[@]}"; do
    grep -qxF "$name" <<<"$names" || missing+=("$name")
  done
  ((${#missing[@]} == 0)) || echo "# missing ${missing[*]} in: $depends"
  expect "$arch: Depends names the runtime libraries, cups-client and adduser" test ${#missing[@]} -eq 0

  # Exactly the program and the unit, owned by root; /var/lib/tankwright is not
  # in the package, so dpkg never owns (or removes) the database.
  local listing expected_files
  listing="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)"
  expected_files="$(printf '%s\n' \
    "-rw-r--r-- root/root ./lib/systemd/system/tankwright.service" \
    "-rwxr-xr-x root/root ./usr/bin/tankwright")"
  [[ "$listing" = "$expected_files" ]] || echo "# got: $listing"
  expect "$arch: files are the program and the unit" test "$listing" = "$expected_files"
  expect "$arch: nothing under /var in the package" bash -c "! dpkg-deb -c '$deb' | grep -q ' \./var'"

  local header
  header="$(readelf -h "$x/usr/bin/tankwright")"
  expect "$arch: program is built for $machine" grep -q "Machine: *$machine" <<<"$header"
  expect "$arch: program is stripped" bash -c "! readelf -S '$x/usr/bin/tankwright' | grep -q '\.debug_info'"
  if [[ "$arch" = armhf ]]; then
    expect "armhf: hard-float ABI" grep -q "hard-float ABI" <<<"$header"
    expect "armhf: ARMv7 instruction set" bash -c "readelf -A '$x/usr/bin/tankwright' | grep -q 'Tag_CPU_arch: v7'"
  fi

  local unit="$x/lib/systemd/system/tankwright.service" line
  for line in "${required_unit_lines[@]}"; do
    expect "$arch: unit has $line" grep -qxF "$line" "$unit"
  done

  local script
  for script in postinst prerm postrm; do
    expect "$arch: $script is an executable shell script" test -x "$x/DEBIAN/$script"
    expect "$arch: $script parses" sh -n "$x/DEBIAN/$script"
    # Nothing that could delete the fill book or the user's home.
    expect "$arch: $script keeps /var/lib/tankwright" \
      bash -c "! grep -Eq '(^|[;&|[:space:]])(rm|rmdir|deluser|userdel)[[:space:]]' '$x/DEBIAN/$script'"
  done
}

# The native package carries a program for the machine that runs this shell.
inspect "$(dpkg --print-architecture)" "$native_program" "$(readelf -h /bin/sh | sed -n 's/^ *Machine: *//p')"
inspect armhf "$armhf_program" ARM

echo "$passed passed, $failed failed"
((failed == 0))
