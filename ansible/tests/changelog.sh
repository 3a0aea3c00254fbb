#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The collection's changelog as Galaxy and the changelog tools read it: built into the
# collection's archive, with an entry for the version galaxy.yml gives, and an entry for
# every module the collection holds.
#   ansible/tests/changelog.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
collection=$here/../ansible_collections/ravelstone/config
work=$(mktemp -d /tmp/ravelstone-changelog-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "changelog: FAILED: $*" >&2
  exit 1
}

[[ -f $collection/changelogs/changelog.yaml ]] || fail "no changelogs/changelog.yaml"
python3 - "$collection" <<'PYTHON' || fail "the changelog does not match the collection"
import pathlib, sys, yaml
collection = pathlib.Path(sys.argv[1])
version = yaml.safe_load((collection / "galaxy.yml").read_text())["version"]
changelog = yaml.safe_load((collection / "changelogs" / "changelog.yaml").read_text())
release = changelog["releases"].get(version)
if release is None or not release.get("release_date") or not release.get("changes"):
    sys.exit(f"no dated release {version} with its changes")
listed = {module["name"] for r in changelog["releases"].values() for module in r.get("modules", [])}
present = {p.stem for p in (collection / "plugins" / "modules").glob("*.py")}
if listed != present:
    sys.exit(f"modules in the changelog {sorted(listed)}, in the collection {sorted(present)}")
PYTHON

export ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/ansible-tmp
ansible-galaxy collection build "$collection" --output-path "$work" >/dev/null ||
  fail "ansible-galaxy collection build failed"
# Listed whole first: grep -q ending early would break tar's pipe and fail the pipeline.
tar -tzf "$work"/ravelstone-config-*.tar.gz >"$work/contents"
grep -qx 'changelogs/changelog.yaml' "$work/contents" ||
  fail "the built collection holds no changelogs/changelog.yaml"
echo "changelog: passed"
