#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The configuration service on a bus of the test's own, started on demand by it: root's
# change goes through the service and is recorded with the uid the bus gives; another user
# without polkit's consent is refused and stores nothing; without a bus, root writes
# itself and another user is told the service is missing; a tree whose store the service
# does not keep never reaches it. Run as root (it hands out a user).
#   tests/config-service/service_bus.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
work=$(mktemp -d /tmp/ravelstone-service-XXXXXX)
chmod 755 "$work"
bus_pid=
cleanup() {
  [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "service: FAILED: $*" >&2
  [[ -f $work/out ]] && sed 's/^/service: output: /' "$work/out" >&2
  exit 1
}
step() { echo "service: $*"; }
[[ $(id -u) -eq 0 ]] || { echo "service: skipped: needs root"; exit 0; }
command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"

unset DISPLAY WAYLAND_DISPLAY
# A user the bus knows (it looks up the groups of those who connect).
outsider=(setpriv --reuid=daemon --regid=daemon --clear-groups)
tree=$work/tree
cmake --install "$build" --prefix "$tree" >/dev/null
cli=$tree/bin/ravelstone-cli
store=$tree/var/lib/ravelstone
# The store's folder is another user's, as the service user's is in a system install:
# root's processes are not its writer.
chown 65534:65534 "$store"

# A bus of the test's own that starts the service from its folder of service files.
mkdir "$work/services"
cat >"$work/services/org.ravelstone.Config1.service" <<SERVICE
[D-BUS Service]
Name=org.ravelstone.Config1
Exec=$tree/libexec/ravelstone/ravelstone-store
SERVICE
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services</servicedir>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --syslog-only &
bus_pid=$!
for _ in $(seq 100); do [[ -S $work/bus ]] && break; sleep 0.1; done
[[ -S $work/bus ]] || fail "the test's bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus

step "root's first reading has the service make the store and its copy, the folder owner's"
"$cli" get MEMSIZE >"$work/out" 2>&1 || fail "get"
[[ $(cat "$work/out") == 32 ]] || fail "the default MEMSIZE"
for file in DBE32.CFG DBE32.CFG-journal DBE32.CFG-lock; do
  [[ $(stat -c %u:%a "$store/$file") == 65534:600 ]] || fail "$file is $(stat -c %u:%a "$store/$file")"
done
[[ $(stat -c %u:%a "$store/published/DBE32.CFG") == 65534:644 ]] || fail "the copy's owner or mode"

step "root's change goes through the service, recorded with root's uid, seen at once"
"$cli" set MEMSIZE 64 >"$work/out" 2>&1 || fail "root's set"
pgrep -f "^$tree/libexec/ravelstone/ravelstone-store\$" >/dev/null || fail "the bus did not start the service"
[[ $("$cli" get MEMSIZE) == 64 ]] || fail "root does not see its own change"
"$cli" log --json >"$work/out" 2>&1 || fail "log"
python3 - "$work/out" <<'PY' || fail "the history entry"
import json, sys
entries = json.load(open(sys.argv[1]))
entries = entries.get("sessions", entries) if isinstance(entries, dict) else entries
newest = entries[0]
assert str(newest["uid"]) == "0", newest
assert newest["program"] == "ravelstone-cli", newest
PY

step "another user reads the copy, and without polkit's consent stores nothing"
"${outsider[@]}" "$cli" get MEMSIZE >"$work/out" 2>&1 || fail "the outsider's get"
[[ $(cat "$work/out") == 64 ]] || fail "the outsider reads another value"
if "${outsider[@]}" "$cli" set MEMSIZE 1 >"$work/out" 2>&1; then fail "the outsider's set was stored"; fi
grep -q '3E04' "$work/out" || fail "the outsider's refusal is not STORE_READONLY"
[[ $("$cli" get MEMSIZE) == 64 ]] || fail "the refused change was stored"

step "a tree whose store the service does not keep: root writes it itself"
other=$work/other
cmake --install "$build" --prefix "$other" >/dev/null
chown 65534:65534 "$other/var/lib/ravelstone"
"$other/bin/ravelstone-cli" set MEMSIZE 80 >"$work/out" 2>&1 || fail "root's set in the other tree"
[[ $("$other/bin/ravelstone-cli" get MEMSIZE) == 80 ]] || fail "the other tree's change"
[[ $("$cli" get MEMSIZE) == 64 ]] || fail "the other tree's change reached the service's store"

step "without a bus: root writes itself, another user is told the service is missing"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
"$cli" set MEMSIZE 96 >"$work/out" 2>&1 || fail "root's set without a bus"
[[ $("$cli" get MEMSIZE) == 96 ]] || fail "root's change without a bus"
[[ $(stat -c %u "$store/DBE32.CFG") == 65534 ]] || fail "root's change took the store from its owner"
if "${outsider[@]}" "$cli" set MEMSIZE 1 >"$work/out" 2>&1; then fail "the outsider's set was stored"; fi
grep -q '3E11' "$work/out" || fail "the outsider is not told the service is missing"
step "ok"
