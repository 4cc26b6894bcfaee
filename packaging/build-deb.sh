#!/usr/bin/env bash
# Wraps a built program into the Debian package:
#   bash packaging/build-deb.sh ARCH PROGRAM OUT_DIR [VERSION]
# ARCH is a Debian architecture (armhf, amd64, ...) that PROGRAM was built
# for; VERSION defaults to the version the program reports. Prints the path
# of the .deb it wrote.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if (($# < 3)); then
  echo "usage: $0 ARCH PROGRAM OUT_DIR [VERSION]" >&2
  exit 2
fi
arch="$1" program="$2" out_dir="$3"
version="${4:-$(sed -n 's/.*Version = "\([^"]*\)";.*/\1/p' "$here/../src/web/version/handler.hpp")}"
[[ -n "$version" ]] || { echo "no version found" >&2; exit 1; }
[[ -f "$program" ]] || { echo "no program at $program" >&2; exit 1; }

# The triplet prefix picks the binutils that read this architecture.
triplet="$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
install -d -m 0755 "$root/DEBIAN" "$root/usr/bin" "$root/lib/systemd/system"
"$triplet-strip" --strip-unneeded --remove-section=.comment --remove-section=.note \
  -o "$root/usr/bin/tankwright" "$program"
chmod 0755 "$root/usr/bin/tankwright"
install -m 0644 "$here/tankwright.service" "$root/lib/systemd/system/tankwright.service"
install -m 0755 "$here/postinst" "$here/prerm" "$here/postrm" "$root/DEBIAN/"

# Shared library dependencies as dpkg-shlibdeps computes them for ARCH from
# the installed libraries' symbols files (it wants a debian/control to exist).
mkdir -p "$work/src/debian"
printf 'Source: tankwright\n\nPackage: tankwright\nArchitecture: any\n' >"$work/src/debian/control"
shlibs="$(cd "$work/src" && DEB_HOST_ARCH="$arch" dpkg-shlibdeps -O "$root/usr/bin/tankwright" |
  sed -n 's/^shlibs:Depends=//p')"
[[ -n "$shlibs" ]] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# libcups2 is loaded when the first print job is followed (dlopen), so
# dpkg-shlibdeps cannot see it.
cat >"$root/DEBIAN/control" <<CONTROL
Package: tankwright
Version: $version
Architecture: $arch
Maintainer: Tankwright developers <tankwright@localhost>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: adduser, cups-client, libcups2, $shlibs
Recommends: cups
Section: misc
Priority: optional
Description: breathing-gas fill station server
 Reads a gas analyzer on a USB serial line, keeps the blender's log (fill
 book) in SQLite, prints tank labels through CUPS and serves its own web
 page on port 21171. Runs as the system service tankwright.service with its
 database in /var/lib/tankwright.
CONTROL
(cd "$root" && find usr lib -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"

mkdir -p "$out_dir"
deb="$out_dir/tankwright_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
