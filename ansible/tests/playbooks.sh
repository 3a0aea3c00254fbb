#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The Ansible module against the installed command line, as an administrator runs it:
# a fresh install in a temporary prefix, the README's playbook run twice over a local
# connection, then module_test.py's table and cases, and its documentation.
#   ansible/tests/playbooks.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-ansible-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "ansible: FAILED: $*" >&2
  [[ -f $work/out ]] && sed 's/^/ansible: output: /' "$work/out" >&2
  exit 1
}
step() { echo "ansible: $*"; }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export LSAN_OPTIONS=suppressions=$here/../../tests/e2e/lsan.supp:print_suppressions=0
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cli=$work/prefix/bin/ravelstone-cli
# The module finds the command line on PATH, as on a managed machine.
export PATH=$work/prefix/bin:$PATH
export ANSIBLE_COLLECTIONS_PATH=$here/.. ANSIBLE_HOME=$work/ansible-home
export ANSIBLE_LOCAL_TEMP=$work/ansible-tmp ANSIBLE_REMOTE_TEMP=$work/ansible-tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_DEPRECATION_WARNINGS=0
printf '[engine_hosts]\nlocalhost ansible_connection=local ansible_python_interpreter=%s\n' \
  /usr/bin/python3 >"$work/inventory"

playbook() {
  ansible-playbook -i "$work/inventory" -e ansible_become=false "$@" >"$work/out" 2>&1
}
recap() { grep -E '^localhost +:' "$work/out"; }

step "the README's playbook changes the fresh engine and stores the values"
playbook "$here/../examples/site.yml" || fail "the first run failed"
recap | grep -q 'changed=1 .*failed=0' || fail "the first run changed nothing"
[[ $("$cli" get LANGDRIVER) == LATINWE0 && $("$cli" get LOCALSHARE) == TRUE &&
   $("$cli" get MAXBUFSIZE) == 8192 && $("$cli" get TABLENETDIR) == /srv/engine/net ]] ||
  fail "the engine holds other values: $("$cli" list)"

step "a second run changes nothing"
"$cli" list >"$work/before"
playbook "$here/../examples/site.yml" || fail "the second run failed"
recap | grep -q 'ok=1 .*changed=0 .*failed=0' || fail "the second run reported a change"
diff "$work/before" <("$cli" list) || fail "the second run changed the engine"

step "the table of values and the module's cases"
python3 "$here/module_test.py" --cli "$cli" || fail "the module's cases failed"

step "ansible-doc renders the module's documentation"
ansible-doc ravelstone.config.settings >"$work/out" 2>&1 || fail "ansible-doc failed"
grep -q 'RETURN VALUES' "$work/out" && grep -q 'src' "$work/out" &&
  grep -q 'ravelstone.config.settings:' "$work/out" || fail "ansible-doc shows no full page"
! grep -qi 'warning' "$work/out" || fail "ansible-doc warns"

step "passed"
