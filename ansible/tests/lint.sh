#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The collection, its examples and its test playbooks under ansible-lint's production
# profile, and the collection under every sanity test of ansible-test that needs nothing
# from the network (the others fetch their tools from the Python package index).
#   ansible/tests/lint.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-ansible-lint-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Both tools keep caches and virtual environments under the home folder.
export HOME=$work/home ANSIBLE_COLLECTIONS_PATH=$here/.. ANSIBLE_NOCOLOR=1

(cd "$here/.." && ansible-lint --profile production --offline --nocolor)

# ansible-test writes its results into the collection's tests/output: a copy keeps the
# tree clean.
mkdir -p "$work/ansible_collections/ravelstone"
cp -r "$here/../ansible_collections/ravelstone/config" "$work/ansible_collections/ravelstone/"
cd "$work/ansible_collections/ravelstone/config"
network=(ansible-doc import pep8 pylint runtime-metadata validate-modules yamllint)
# The tests run under the Python that runs ansible-test itself.
python=$(sed -n '1s/^#! *//p' "$(command -v ansible-test)")
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
ansible-test sanity --local --python "$version" --python-interpreter "$python" \
  "${network[@]/#/--skip-test=}"
