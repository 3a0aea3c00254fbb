#!/usr/bin/python3
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
"""Sets the database engine's configuration through the installed ravelstone-cli."""

DOCUMENTATION = r"""
---
module: settings
short_description: Set the database engine's configuration with ravelstone-cli
version_added: "1.0.0"
description:
  - Sets some or all of the database engine's 26 configuration values on the managed
    machine, through the C(ravelstone-cli) command line installed there.
  - The engine's values are read first (C(ravelstone-cli list --json)), so the task
    reports a change only when a value changes, and a second run of the same play changes
    nothing.
  - With C(values), only the keys given whose value differs are stored, with one
    C(ravelstone-cli set KEY VALUE ...), which the engine takes all together or not at
    all. Each value reaches the engine exactly, blanks and quotation marks included.
  - With C(src), a whole settings file is imported with one C(ravelstone-cli import).
  - A key or value that the command line refuses fails the task with the command line's
    own message, and nothing is stored.
options:
  values:
    description:
      - Settings-file keys (for example C(LANGDRIVER), C(LOCALSHARE), C(MEMSIZE)), in any
        letter case, mapped to their values. Two keys that differ only in letter case
        fail the task.
      - A value is a string, or an integer, which is stored in decimal (so C(0x10) is
        stored as C(16); quote it to keep the text).
      - A FALSE/TRUE setting also takes a YAML boolean, stored as C(TRUE) or C(FALSE).
      - Any other value (a list, a mapping, a float, a boolean for a text setting, or no
        value at all) fails the task, naming the key; quote the value to give it as text.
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
  - A task with C(values) runs the command line at most three times, whatever the number
    of values.
  - In check mode with C(values), the module checks each value's type, the FALSE/TRUE
    words and line breaks; the command line's own checks (single-byte text, length) run
    only when the values are stored.
  - In diff mode the engine's values before and after are shown as C(KEY=value) lines.
  - On the managed machine the module needs Python 3 and its standard library, and
    nothing else beyond what Ansible sends with it.
requirements:
  - C(ravelstone-cli) on the managed machine
  - Python 3.6 or later on the managed machine
attributes:
  check_mode:
    support: full
    description: Reports what would change and stores nothing.
  diff_mode:
    support: full
    description: Shows the engine's values before and after as C(KEY=value) lines.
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

- name: A blank thousands separator, kept exactly
  ravelstone.config.settings:
    values:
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
    - The id of the configuration history's entry that the change made, as
      C(ravelstone-cli log) shows it; C(ravelstone-cli revert) takes it.
    - Returned when I(values) changed at least one value and the entry was found
      among the last five of this user.
  returned: when changed with values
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

# The settings that take only FALSE or TRUE; only these take a YAML boolean.
FALSE_TRUE_KEYS = frozenset([
    "LOCALSHARE", "FOURDIGITYEAR", "LEADINGZEROD", "LEADINGZEROM", "YEARBIASED",
    "MILSECONDS", "SECONDS", "TWELVEHOUR", "LEADINGZERON",
])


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


def run(module, cli, *arguments, accepted=(0,)):
    rc, out, err = module.run_command([cli] + list(arguments), environ_update=ENVIRONMENT)
    if rc not in accepted:
        module.fail_json(msg=cli_message(err) or "ravelstone-cli failed with status %d" % rc,
                         rc=rc, stdout=out, stderr=err, cli=cli)
    return rc, out


def engine_values(module, cli):
    """The engine's values by key, in catalogue order."""
    _, out = run(module, cli, "list", "--json")
    return json.loads(out)


def refuse(module, cli, key, what):
    module.fail_json(msg="The value of %s is %s; quote the value to give it as text." % (key, what),
                     cli=cli)


def value_text(module, cli, key, value):
    """The text the engine is to hold for `key`: a string as it is, an integer in decimal,
    a boolean as the FALSE/TRUE setting's word. Anything else fails the task."""
    if isinstance(value, bool):
        if key not in FALSE_TRUE_KEYS:
            refuse(module, cli, key, "a boolean, and %s is a text setting" % key)
        return "TRUE" if value else "FALSE"
    if isinstance(value, int):
        return "%d" % value
    if not isinstance(value, str):
        refuse(module, cli, key, "a %s, not a string or an integer" % (
            "missing value" if value is None else type(value).__name__))
    if key in FALSE_TRUE_KEYS and value.upper() in ("FALSE", "TRUE"):
        return value.upper()  # the command line stores the word in capitals
    return value


def wanted_values(module, cli, values, keys):
    """The given values by the engine's own key; a key the engine does not hold fails with
    the command line's message for it."""
    by_upper = {key.upper(): key for key in keys}
    wanted = {}
    given_as = {}
    for key, value in values.items():
        upper = str(key).upper()
        if upper in given_as:
            module.fail_json(msg="The keys %s and %s name the same setting; give it once."
                                 % (given_as[upper], key), cli=cli)
        given_as[upper] = key
        own = by_upper.get(upper)
        if own is None:
            run(module, cli, "get", "--", str(key))  # fails with the command line's reason
            module.fail_json(msg="the engine holds no key %s" % key, cli=cli)
        text = value_text(module, cli, own, value)
        if any(c in text for c in "\r\n\0"):
            module.fail_json(msg="The value of %s holds a line break or a NUL." % own, cli=cli)
        wanted[own] = text
    return wanted


def changes_between(before, after):
    return {key: {"before": before[key], "after": after[key]}
            for key in before if key in after and before[key] != after[key]}


def set_values(module, cli, before, wanted):
    """Stores the wanted values that differ, with one command; the values after."""
    changed = {key: text for key, text in wanted.items() if before[key] != text}
    after = dict(before)
    after.update(changed)
    if changed and not module.check_mode:
        pairs = []
        for key, text in changed.items():
            pairs += [key, text]
        run(module, cli, "set", "--", *pairs)
        session = own_history_session(module, cli, changed)
        if session is None:
            after = engine_values(module, cli)
        else:
            module.history_session = session
    return after


def own_history_session(module, cli, changed):
    """The id of the history entry the set just made: the newest of the last few entries
    by this user whose changes are exactly the values set; None when none is found (the
    values are then read again instead)."""
    _, out = run(module, cli, "log", "--json", "-n", "5")
    for entry in json.loads(out):
        if str(entry.get("uid")) != str(os.getuid()):
            continue
        stored = {change.get("key"): change.get("new") for change in entry.get("changes", [])}
        if stored == changed:
            return entry.get("session")
    return None


def quoted_value(text, start):
    """The value quoted at text[start] as diff writes it, in double quotes with a quote
    or a backslash in it escaped by a backslash; the value and the index after it."""
    if not text.startswith('"', start):
        raise ValueError("a value in double quotes expected at %d" % start)
    value = []
    at = start + 1
    while at < len(text) and text[at] != '"':
        if text[at] == "\\" and at + 1 < len(text):
            at += 1
        value.append(text[at])
        at += 1
    if at >= len(text):
        raise ValueError("the closing double quote is missing")
    return "".join(value), at + 1


def diff_after(lines):
    """In check mode, the values import would store, from the lines of diff,
    KEY: "old" -> "new"."""
    after = {}
    for line in lines:
        key, _, rest = line.partition(": ")
        _, end = quoted_value(rest, 0)
        if not rest.startswith(" -> ", end):
            raise ValueError("diff printed an unexpected line: %r" % line)
        value, end = quoted_value(rest, end + len(" -> "))
        if end != len(rest):
            raise ValueError("diff printed an unexpected line: %r" % line)
        after[key] = value
    return after


def import_file(module, cli, before, path):
    """Imports the file when it changes a value; the values after."""
    rc, out = run(module, cli, "diff", "--", path, accepted=(0, DIFFERENCES))
    if rc == 0:
        return dict(before)
    if module.check_mode:
        after = dict(before)
        try:
            after.update(diff_after(line for line in out.split("\n") if line))
        except ValueError as error:
            module.fail_json(msg="Cannot read what ravelstone-cli diff printed: %s" % error,
                             stdout=out, cli=cli)
        return after
    run(module, cli, "import", "--", path)
    return engine_values(module, cli)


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
    if module.params["src"] is not None:
        after = import_file(module, cli, before, module.params["src"])
    else:
        wanted = wanted_values(module, cli, module.params["values"], before.keys())
        after = set_values(module, cli, before, wanted)
    changes = changes_between(before, after)

    result = dict(changed=bool(changes), changes=changes, cli=cli)
    if getattr(module, "history_session", None) is not None:
        result["history_session"] = module.history_session
    if module._diff:
        result["diff"] = dict(before=as_lines(before), after=as_lines(after),
                              before_header="engine before", after_header="engine after")
    module.exit_json(**result)


if __name__ == "__main__":
    main()
