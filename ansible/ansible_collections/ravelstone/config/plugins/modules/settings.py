#!/usr/bin/python
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# -*- coding: utf-8 -*-
"""Sets the database engine's configuration through the installed ravelstone-cli."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings
short_description: Set the database engine's configuration with ravelstone-cli
version_added: "1.0.0"
description:
  - Sets some or all of the database engine's 26 configuration values on the managed
    machine, through the C(ravelstone-cli) command line installed there.
  - The values are compared first (C(ravelstone-cli diff)), so the task reports a change
    only when a value changes, and a second run of the same play changes nothing.
  - A change is stored with one C(ravelstone-cli import) of a whole settings file, which
    the engine takes all together or not at all.
  - A key or value that the command line refuses fails the task with the command line's
    own message, and nothing is stored.
options:
  values:
    description:
      - Settings-file keys (for example C(LANGDRIVER), C(LOCALSHARE), C(MEMSIZE)), in any
        letter case, mapped to their values.
      - The module writes a private temporary settings file that holds the engine's
        current values with these put in, and imports it whole.
      - A YAML boolean stands for C(TRUE) or C(FALSE); quote a value to keep it as text.
      - Keys not given keep the engine's values.
    type: dict
  src:
    description:
      - A settings file on the managed machine, imported whole. It must hold all 26 of
        the engine's keys.
    type: path
  cli:
    description:
      - The path of C(ravelstone-cli) on the managed machine.
      - By default it is looked for on C(PATH), then in C(/usr/bin).
    type: path
notes:
  - Exactly one of C(values) and C(src) is given.
  - In diff mode the engine's values before and after are shown as C(KEY=value) lines.
  - On the managed machine the module needs Python's standard library and nothing else
    beyond what Ansible sends with it.
requirements:
  - C(ravelstone-cli) on the managed machine
attributes:
  check_mode:
    support: full
    description: Reports what would change and stores nothing.
  diff_mode:
    support: full
    description: Shows the engine's values before and after as C(KEY=value) lines.
  platform:
    platforms: posix
    description: Runs on the managed machine.
author:
  - The Ravelstone project
"""

EXAMPLES = r"""
- name: Give every engine host the site's configuration
  ravelstone.config.settings:
    values:
      LANGDRIVER: LATINWE0
      LOCALSHARE: true
      MEMSIZE: 32
      TABLENETDIR: /srv/engine/net

- name: Import a whole settings file copied to the host
  ravelstone.config.settings:
    src: /etc/ravelstone/site.INI

- name: Use a command line installed elsewhere
  ravelstone.config.settings:
    cli: /opt/ravelstone/bin/ravelstone-cli
    values:
      MAXBUFSIZE: "8192"
"""

RETURN = r"""
changes:
  description: Each value that changed (or would change, in check mode), by key.
  returned: always
  type: dict
  sample:
    LOCALSHARE:
      before: "FALSE"
      after: "TRUE"
cli:
  description: The command line the module ran.
  returned: always
  type: str
  sample: /usr/bin/ravelstone-cli
"""

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule

# The command line's exit status when diff found differences.
DIFFERENCES = 3

# The command line's text in and out is the locale's; UTF-8 keeps every character.
ENVIRONMENT = {"LC_ALL": "C.UTF-8"}

USAGE_HINT = "Try 'ravelstone-cli --help'."


def find_cli(module):
    given = module.params["cli"]
    if given:
        return given
    found = module.get_bin_path("ravelstone-cli", opt_dirs=["/usr/bin"])
    if not found:
        module.fail_json(msg="ravelstone-cli was found neither on PATH nor in /usr/bin; "
                             "give its path in cli")
    return found


def cli_message(stderr):
    """The command line's own message, less its pointer to --help."""
    lines = [line for line in stderr.splitlines() if line.strip() != USAGE_HINT]
    return "\n".join(lines).strip()


def run(module, cli, *arguments, accepted=(0,)):
    rc, out, err = module.run_command([cli] + list(arguments), environ_update=ENVIRONMENT)
    if rc not in accepted:
        module.fail_json(msg=cli_message(err) or "ravelstone-cli failed with status %d" % rc,
                         rc=rc, stdout=out, stderr=err, cli=cli)
    return rc, out


def engine_values(module, cli):
    """The engine's values in catalogue order."""
    _, out = run(module, cli, "list", "--json")
    return json.loads(out)


def value_text(value):
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if value is None:
        return ""
    return str(value)


def wanted_values(module, cli, values, keys):
    """The given values by the engine's own key; a key the engine does not hold fails with
    the command line's message for it."""
    by_upper = {key.upper(): key for key in keys}
    wanted = {}
    for key, value in values.items():
        own = by_upper.get(str(key).upper())
        if own is None:
            run(module, cli, "get", "--", str(key))  # fails with the command line's reason
            module.fail_json(msg="the engine holds no key %s" % key, cli=cli)
        text = value_text(value)
        if any(c in text for c in "\r\n"):
            # A settings file cannot carry it: the reader ends the value at the break.
            module.fail_json(msg="The value of %s holds a line break." % own, cli=cli)
        wanted[own] = text
    return wanted


def write_settings_file(module, cli, folder, wanted):
    """The engine's current values as a settings file, with the wanted ones put in."""
    path = os.path.join(folder, "site.INI")
    run(module, cli, "export", "--", path)
    with open(path, "rb") as current:
        lines = current.read().decode("latin-1").split("\r\n")
    for index, line in enumerate(lines):
        key = line.split("=", 1)[0]
        if "=" in line and key in wanted:
            lines[index] = "%s=%s" % (key, wanted[key])
    text = "\r\n".join(lines)
    try:
        data = text.encode("latin-1")
    except UnicodeEncodeError:
        # Read as UTF-8, so that the command line refuses such a value in its own words.
        data = b"\xef\xbb\xbf" + text.encode("utf-8")
    with open(path, "wb") as changed:
        changed.write(data)
    return path


def parse_change(line, before):
    """KEY, old and new value of one line of diff: "KEY: old -> new"."""
    key, _, rest = line.partition(": ")
    old = before.get(key)
    if old is not None and rest.startswith(old + " -> "):
        return key, old, rest[len(old) + 4:]
    old, _, new = rest.partition(" -> ")
    return key, old, new


def differences(module, cli, path, before):
    rc, out = run(module, cli, "diff", "--", path, accepted=(0, DIFFERENCES))
    if rc == 0:
        return {}
    changes = {}
    for line in out.splitlines():
        key, old, new = parse_change(line, before)
        changes[key] = {"before": old, "after": new}
    return changes


def as_lines(values):
    return "".join("%s=%s\n" % (key, value) for key, value in values.items())


def main():
    module = AnsibleModule(
        argument_spec=dict(
            values=dict(type="dict"),
            src=dict(type="path"),
            cli=dict(type="path"),
        ),
        mutually_exclusive=[("values", "src")],
        required_one_of=[("values", "src")],
        supports_check_mode=True,
    )
    cli = find_cli(module)
    before = engine_values(module, cli)
    with tempfile.TemporaryDirectory(prefix="ravelstone-", dir=module.tmpdir) as folder:
        if module.params["src"] is not None:
            path = module.params["src"]
        else:
            wanted = wanted_values(module, cli, module.params["values"], before.keys())
            path = write_settings_file(module, cli, folder, wanted)
        changes = differences(module, cli, path, before)
        if changes and not module.check_mode:
            run(module, cli, "import", "--", path)
            after = engine_values(module, cli)
        else:
            after = dict(before)
            after.update({key: change["after"] for key, change in changes.items()})

    result = dict(changed=bool(changes), changes=changes, cli=cli)
    if module._diff:
        result["diff"] = dict(before=as_lines(before), after=as_lines(after),
                              before_header="engine before", after_header="engine after")
    module.exit_json(**result)


if __name__ == "__main__":
    main()
