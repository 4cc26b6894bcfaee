#!/usr/bin/env bash
# Installs what cross-building Tankwright for ARMv7 hard-float (armhf) needs:
# Debian's cross toolchain, the armhf halves of our libraries (multiarch, they
# sit beside the native ones), qemu-user to run the result, and dpkg-dev for
# packaging. Safe to run again: packages already present are left alone.
set -euo pipefail

arch=armhf
packages=(
  crossbuild-essential-$arch pkgconf:$arch dpkg-dev qemu-user
  libboost1.81-dev:$arch libboost-json1.81-dev:$arch libboost-url1.81-dev:$arch
  libsqlite3-dev:$arch libhpdf-dev:$arch libcups2-dev:$arch libre2-dev:$arch libspdlog-dev:$arch libfmt-dev:$arch
  zlib1g-dev:$arch libutf8proc-dev:$arch
)

export DEBIAN_FRONTEND=noninteractive
added=0
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
  added=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((added || ${#missing[@]})); then
  apt-get update -q
fi
if ((${#missing[@]})); then
  # Multi-Arch: same libraries must have the same version on both sides, so
  # apt may upgrade a native library to match; it never has to remove one.
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
