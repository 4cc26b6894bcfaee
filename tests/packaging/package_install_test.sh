#!/usr/bin/env bash
# Installs the package for this machine with the real dpkg, its maintainer
# scripts and adduser, inside a private mount namespace whose /etc, /usr and
# /var are overlays on this machine's (all writes land in a temporary folder;
# the machine itself is left untouched). Then: the installed program starts as
# the service user with no analyzer and no printer; installing again,
# upgrading, removing and purging keep the database; a new install after the
# purge serves the old entry again.
#   package_install_test.sh NATIVE_PROGRAM
# Needs root, unshare and overlayfs; exits 77 (skipped) where they are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [[ "${1:-}" != --inside ]]; then
  program="$1"
  if ((EUID != 0)); then echo "skipped: needs root"; exit 77; fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  if ! unshare --mount --propagation private sh -c \
    "mkdir '$work/probe' '$work/probe-w' && mount -t overlay overlay -o lowerdir=/etc,upperdir='$work/probe',workdir='$work/probe-w' /etc" \
    2>/dev/null; then
    echo "skipped: no mount namespace with overlayfs here"
    exit 77
  fi
  arch="$(dpkg --print-architecture)"
  build_deb="$here/../../packaging/build-deb.sh"
  first="$(bash "$build_deb" "$arch" "$program" "$work/first")"
  version="$(dpkg-deb -f "$first" Version)"
  upgrade="$(bash "$build_deb" "$arch" "$program" "$work/upgrade" "$version+1")"
  port="$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')"
  status=0
  unshare --mount --propagation private bash "$0" --inside "$work" "$first" "$upgrade" "$port" || status=$?
  exit "$status"
fi

work="$2" first="$3" upgrade="$4" port="$5"
export PATH="$PATH:/usr/sbin:/sbin"
for dir in etc usr var; do
  mkdir -p "$work/ns/$dir-upper" "$work/ns/$dir-work"
  mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$work/ns/$dir-upper,workdir=$work/ns/$dir-work" "/$dir"
done
# No systemd to talk to: the maintainer scripts only record the unit's state.
mount -t tmpfs tmpfs /run

db=/var/lib/tankwright/tankwright.db
log="$work/steps.log"
passed=0 failed=0
ok() { echo "ok - $*"; passed=$((passed + 1)); }
fail() {
  echo "not ok - $*"
  failed=$((failed + 1))
}
expect() { # expect DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
run_dpkg() { # run_dpkg ARGS... (output kept for a failure)
  if dpkg "$@" >>"$log" 2>&1; then ok "dpkg $*"; else fail "dpkg $* (log follows)"; cat "$log"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  exit $((failed > 0))
}

http() { # http METHOD PATH [JSON]: prints the whole response
  local body="${3:-}"
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s' \
    "$1" "$2" "${#body}" "$body" >&3
  cat <&3
  exec 3<&-
}

server=
trap '[[ -z "$server" ]] || kill -KILL "$server" 2>/dev/null || true' EXIT
start_as_service_user() { # the unit's command line, with a free port
  setpriv --reuid=tankwright --regid=tankwright --init-groups \
    /usr/bin/tankwright -dbpath /var/lib/tankwright -port "$port" 2>>"$log" &
  server=$!
  for _ in $(seq 200); do
    if ! kill -0 "$server" 2>/dev/null; then return 1; fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}
stop_service_user() {
  kill -TERM "$server"
  local status=0
  wait "$server" || status=$?
  test "$status" -eq 0
}

unchanged() { test "$(sha256sum <"$db")" = "$kept"; }
system_user() { # a system uid, home in the database folder, no login shell
  local entry
  entry="$(getent passwd tankwright)" || return 1
  echo "# $entry"
  [[ "$entry" =~ ^tankwright:x:([0-9]+):[0-9]+:[^:]*:/var/lib/tankwright:/usr/sbin/nologin$ ]] && ((BASH_REMATCH[1] < 1000))
}
in_groups() { # in_groups GROUP...
  local groups group
  groups=" $(id -nG tankwright) "
  echo "# groups:$groups"
  for group in "$@"; do [[ "$groups" == *" $group "* ]] || return 1; done
}
enabled() { test "$(readlink /etc/systemd/system/multi-user.target.wants/tankwright.service)" = /lib/systemd/system/tankwright.service; }
version_served() { http GET /api/version | grep -q '^{"version":"'; }
entry='{"timestamp":1714566896,"helium":0,"oxygen":32,"temperature":20,"pressure":1013,"tankPressure":200,"mod":33,"blender":"Install Test","customer":"Kept Entry"}'
entry_created() { http POST /api/measurements "$entry" | grep -q '^HTTP/1.1 201'; }
entry_listed() { http GET '/api/measurements?q=Kept' | grep -q '"customer":"Kept Entry"}\],"total":1}'; }

# A board whose printer is served by another machine has no CUPS and so no
# lpadmin group: the package makes it.
if getent group lpadmin >/dev/null; then groupdel lpadmin; fi
run_dpkg -i "$first"
expect "system user tankwright, home /var/lib/tankwright, no login" system_user
expect "user is in dialout and lpadmin" in_groups dialout lpadmin
expect "database folder belongs to the user, mode 750" test "$(stat -c '%U:%G %a' /var/lib/tankwright)" = "tankwright:tankwright 750"
expect "service enabled for boot" enabled
((failed == 0)) || finish

# No analyzer is plugged in and no printer is set up: the program serves anyway.
if start_as_service_user; then
  ok "installed program serves as the service user without analyzer or printer"
else
  fail "installed program did not start (log follows)"
  cat "$log"
  finish
fi
expect "GET /api/version" version_served
expect "POST /api/measurements" entry_created
expect "SIGTERM ends it with status 0" stop_service_user
expect "database written by the service user" test "$(stat -c %U "$db" 2>/dev/null)" = tankwright
((failed == 0)) || finish
kept="$(sha256sum <"$db")"
uid="$(id -u tankwright)"

run_dpkg -i "$first"
expect "installing again keeps the database" unchanged
expect "installing again keeps the user" test "$(id -u tankwright)" = "$uid"

run_dpkg -i "$upgrade"
expect "upgrade installed" test "$(dpkg-query -W -f='${Version}' tankwright)" = "$(dpkg-deb -f "$upgrade" Version)"
expect "upgrading keeps the database" unchanged
expect "upgrading keeps the service enabled" enabled

run_dpkg -r tankwright
expect "removing takes the program and the unit" bash -c "[[ ! -e /usr/bin/tankwright && ! -e /lib/systemd/system/tankwright.service ]]"
expect "removing keeps the database" unchanged

run_dpkg -P tankwright
expect "purging keeps the database" unchanged
expect "purging keeps the user that owns it" test "$(id -u tankwright)" = "$uid"
expect "purging forgets the enabled state" test ! -e /etc/systemd/system/multi-user.target.wants/tankwright.service

run_dpkg -i "$first"
expect "a new install is enabled again" enabled
if start_as_service_user; then
  expect "a new install serves the entry kept from before" entry_listed
  expect "SIGTERM ends it with status 0" stop_service_user
else
  fail "program did not start after reinstall (log follows)"
  cat "$log"
fi
finish
