#!/usr/bin/python
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
"""Sets the database engine's configuration through the installed ravelstone-cli."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings
short_description: Set the database engine's configuration with ravelstone-cli
version_added: "1.0.0"
description:
  - Sets some or all of the database engine's 26 configuration values on the managed
    machine, through the C(ravelstone-cli) command line installed there.
  - With I(values), the values are given to one C(ravelstone-cli set --json KEY VALUE ...),
    which the engine takes all together or not at all, and which stores and reports only
    the values that differ. Each value reaches the engine exactly as written, letter case,
    blanks and quotation marks included.
  - With I(src), a whole settings file is imported with one C(ravelstone-cli import --json).
  - Every decision (which keys exist, which values are allowed, what changed, the history
    entry the change made) is the command line's answer; a key or value it refuses fails
    the task with its own message, and nothing is stored.
options:
  values:
    description:
      - Settings-file keys (for example C(LANGDRIVER), C(LOCALSHARE), C(MEMSIZE)), in any
        letter case, mapped to their values.
      - A value is a string, a plain decimal integer such as C(32), or the word C(TRUE) or
        C(FALSE) (in any letter case) unquoted; each is passed as written.
      - Any other value fails the task, naming the key and saying to quote it, as YAML
        would otherwise store something else than what was written. That includes the
        integers written in other forms (C(010), C(0x1F), C(1_000), C(1:30)), a float, the
        other booleans (C(yes), C(on)), a missing value, a list and a mapping.
      - A value given through a template or a variable must be a string, as its written
        form cannot be seen there.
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
  - Exactly one of I(values) and I(src) is given.
  - A task runs the command line once, whatever the number of values.
  - Check mode runs C(ravelstone-cli set --check --json), every check of the real run
    with nothing stored, or with I(src) C(ravelstone-cli diff --json).
  - In diff mode the values that change are shown before and after as C(KEY="value")
    lines, in double quotes so that blanks at their ends can be seen.
  - On the managed machine the module needs Python 3 and its standard library, and
    nothing else beyond what Ansible sends with it.
requirements:
  - C(ravelstone-cli) on the managed machine
  - Python 3.6 or later on the managed machine
attributes:
  action:
    support: full
    description: Reads the written form of I(values) on the controller.
  check_mode:
    support: full
    description: Reports what would change and stores nothing.
  diff_mode:
    support: full
    description: Shows the values that change, before and after.
  platform:
    support: full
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

- name: Values YAML would change, quoted, and a blank thousands separator
  ravelstone.config.settings:
    values:
      MAXFILEHANDLES: "010"
      AMSTRING: "-am"
      THOUSANDSEPARATOR: " "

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
history_session:
  description:
    - The id of the configuration history's entry that the change made, as the command
      line answered it; C(ravelstone-cli log) shows it and C(ravelstone-cli revert)
      takes it.
  returned: when a value was stored
  type: int
  sample: 12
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

from ansible.module_utils.basic import AnsibleModule

# The command line's exit status when diff found differences.
DIFFERENCES = 3

# The command line's text in and out is the locale's; UTF-8 keeps every character.
ENVIRONMENT = {"LC_ALL": "C.UTF-8"}

USAGE_HINT = "Try 'ravelstone-cli --help'."

# Where the command line is looked for when it is not on PATH.
FALLBACK_CLI = "/usr/bin/ravelstone-cli"


def find_cli(module):
    """The given path, else the first on PATH, else the one in /usr/bin."""
    given = module.params["cli"]
    if given:
        return given
    found = module.get_bin_path("ravelstone-cli")
    if found:
        return found
    if os.access(FALLBACK_CLI, os.X_OK):
        return FALLBACK_CLI
    module.fail_json(msg="ravelstone-cli was found neither on PATH nor in /usr/bin; "
                         "give its path in cli")


def cli_message(stderr):
    """The command line's own message, less its pointer to --help."""
    lines = [line for line in stderr.split("\n") if line.strip() != USAGE_HINT]
    return "\n".join(lines).strip()


def answer(module, cli, arguments, accepted=(0,)):
    """The command line's JSON answer; any other status fails the task with its message."""
    rc, out, err = module.run_command([cli] + arguments, environ_update=ENVIRONMENT)
    if rc not in accepted:
        module.fail_json(msg=cli_message(err) or "ravelstone-cli failed with status %d" % rc,
                         rc=rc, stdout=out, stderr=err, cli=cli)
    try:
        return json.loads(out)
    except ValueError as error:
        module.fail_json(msg="ravelstone-cli answered no JSON: %s" % error, stdout=out, cli=cli)


def set_arguments(module, cli, values):
    """set's operands: each key and its text, exactly as given. The action plugin has
    turned every value written as an integer or a FALSE/TRUE word into its text, so
    anything else reached the module without it and is refused."""
    pairs = []
    for key, value in values.items():
        if not isinstance(value, str):
            module.fail_json(msg="The value of %s is not text; quote the value." % key, cli=cli)
        if "\0" in value:
            module.fail_json(msg="The value of %s holds a NUL." % key, cli=cli)
        pairs += [str(key), value]
    return pairs


def set_values(module, cli, values):
    """One set, or in check mode one set --check: the changes and the history session."""
    if not values:
        return {}, None
    mode = ["--check"] if module.check_mode else []
    told = answer(module, cli, ["set"] + mode + ["--json", "--"] +
                  set_arguments(module, cli, values))
    changes = {change["key"]: {"before": change["old"], "after": change["new"]}
               for change in told["changed"]}
    return changes, told.get("session")


def import_file(module, cli, path):
    """One import, or in check mode one diff: the changes and the history session."""
    if module.check_mode:
        told = answer(module, cli, ["diff", "--json", "--", path], accepted=(0, DIFFERENCES))
        return {change["key"]: {"before": change["engine"], "after": change["file"]}
                for change in told["changes"]}, None
    told = answer(module, cli, ["import", "--json", "--", path])
    changes = {change["key"]: {"before": change["old"], "after": change["new"]}
               for change in told["changed"]}
    return changes, told.get("session")


def as_lines(changes, side):
    """KEY="value" lines; the quotes show blanks at a value's ends, and a control
    character is escaped."""
    return "".join("%s=%s\n" % (key, json.dumps(change[side], ensure_ascii=False))
                   for key, change in changes.items())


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
    if module.params["src"] is not None:
        changes, session = import_file(module, cli, module.params["src"])
    else:
        changes, session = set_values(module, cli, module.params["values"])

    result = dict(changed=bool(changes), changes=changes, cli=cli)
    if session is not None:
        result["history_session"] = session
    if module._diff:
        result["diff"] = dict(before=as_lines(changes, "before"),
                              after=as_lines(changes, "after"),
                              before_header="engine before", after_header="engine after")
    module.exit_json(**result)


if __name__ == "__main__":
    main()
