#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
"""The module's decisions, run through ansible-playbook over a local connection: a table of
good and bad values, each given in check mode and then for real, the two answers the
same and the engine then holding what the table says; then a change of letter case only,
an unchanged run, the history entry and a settings file.

  module_test.py                  against the stand-in fake/ravelstone-cli
  module_test.py --cli PATH       against an installed command line (playbooks.sh)
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The engine's values before the table, set through the command line itself.
START = {"LANGDRIVER": "latinwe0", "LOCALSHARE": "FALSE", "MEMSIZE": "16",
         "AMSTRING": "AM", "THOUSANDSEPARATOR": ","}

# (key, the value as the playbook writes it, what the engine then holds; or REFUSED and
# the start of the module's own message, or None where the command line refuses).
REFUSED = object()
TABLE = [
    ("MEMSIZE", "32", "32"),
    ("MEMSIZE", "0", "0"),
    ("MEMSIZE", '"010"', "010"),
    ("MEMSIZE", "010", (REFUSED, "The value of MEMSIZE is written 010, which YAML reads as "
                                 "the number 8; quote the value")),
    ("MEMSIZE", "0x1F", (REFUSED, "The value of MEMSIZE is written 0x1F, which YAML reads")),
    ("MEMSIZE", "1_000", (REFUSED, "The value of MEMSIZE is written 1_000, which YAML")),
    ("MEMSIZE", "1:30", (REFUSED, "The value of MEMSIZE is written 1:30, which YAML reads "
                                  "as the number 90")),
    ("MEMSIZE", "+7", (REFUSED, "The value of MEMSIZE is written +7")),
    ("MEMSIZE", "2.50", (REFUSED, "The value of MEMSIZE is written 2.50, which YAML reads "
                                  "as the number 2.5")),
    ("MEMSIZE", "[1, 2]", (REFUSED, "The value of MEMSIZE is a list; quote the value")),
    ("MEMSIZE", "{a: 1}", (REFUSED, "The value of MEMSIZE is a mapping; quote the value")),
    ("AMSTRING", "null", (REFUSED, "The value of AMSTRING is written null, which YAML reads "
                                   "as a missing value")),
    ("AMSTRING", "", (REFUSED, "The value of AMSTRING is empty: a missing value; quote")),
    ("AMSTRING", "2026-12-18", (REFUSED, "The value of AMSTRING is written 2026-12-18")),
    ("LOCALSHARE", "yes", (REFUSED, "The value of LOCALSHARE is written yes, which YAML "
                                    "reads as the boolean true; quote the value")),
    ("LOCALSHARE", "off", (REFUSED, "The value of LOCALSHARE is written off")),
    ("LOCALSHARE", "true", "TRUE"),
    ("LOCALSHARE", "FALSE", "FALSE"),
    ("LOCALSHARE", '"True"', "TRUE"),
    ("LOCALSHARE", '"maybe"', (REFUSED, None)),
    ("AMSTRING", '"-am"', "-am"),
    ("AMSTRING", '" AM "', " AM "),
    ("AMSTRING", "TRUE", "TRUE"),
    ("AMSTRING", '"\\tAM"', "\tAM"),
    ("AMSTRING", "'\"AM\"'", '"AM"'),
    ("AMSTRING", '"\'AM\'"', "'AM'"),
    ("AMSTRING", '"="', "="),
    ("AMSTRING", '"vorm. caf\u00e9"', "vorm. caf\u00e9"),
    ("AMSTRING", '"1\\n2"', (REFUSED, None)),
    ("LANGDRIVER", "LATINWE0", "LATINWE0"),
    ("NOSUCHKEY", '"1"', (REFUSED, None)),
]


def table_plays(cli):
    """Per row: the task in check mode, then for real, each with the value as written,
    then what they answered and what the engine holds."""
    tasks = []
    for number, (key, written, outcome) in enumerate(TABLE, 1):
        task = {"ravelstone.config.settings": "PLACEHOLDER %d" % number,
                "ignore_errors": True}
        tasks.append(dict(task, name="%d. %s: %s in check mode" % (number, key, written),
                          check_mode=True, register="checked"))
        tasks.append(dict(task, name="%d. %s: %s" % (number, key, written), register="real"))
        tasks.append({"name": "%d. the engine's values" % number,
                      "ansible.builtin.command": {"argv": [cli, "list", "--json"]},
                      "register": "held", "changed_when": False})
        that = ["(checked is failed) == (real is failed)",
                "checked.msg | default('') == real.msg | default('')",
                "checked.changes | default({}) == real.changes | default({})"]
        if isinstance(outcome, tuple):
            that.append("real is failed")
            if outcome[1] is not None:
                that.append("real.msg.startswith(%s)" % json.dumps(outcome[1]))
        else:
            that += ["real is not failed",
                     "(held.stdout | from_json)[%s] == %s" % (json.dumps(key), json.dumps(outcome))]
        tasks.append({"name": "%d. check mode and the real run agree" % number,
                      "ansible.builtin.assert": {"that": that}})
    text = json.dumps([{"name": "A table of values", "hosts": "localhost",
                        "gather_facts": False, "tasks": tasks}], indent=1)
    # Each row's value goes in as the playbook's own text, as an administrator writes it.
    for number, (key, written, _) in enumerate(TABLE, 1):
        literal = "{cli: %s, values: {%s: %s}}" % (json.dumps(cli), key, written)
        text = text.replace('"PLACEHOLDER %d"' % number, literal)
    return text


def run_playbook(work, playbook, extra):
    out = os.path.join(work, "out")
    with open(out, "w", encoding="utf-8") as output:
        status = subprocess.call(
            ["ansible-playbook", "-i", os.path.join(work, "inventory"), playbook,
             "-e", json.dumps(extra)], stdout=output, stderr=subprocess.STDOUT)
    if status != 0:
        with open(out, encoding="utf-8") as output:
            sys.stdout.write(output.read())
        sys.exit("module_test: %s failed" % os.path.basename(playbook))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", help="an installed ravelstone-cli; the stand-in by default")
    given = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ravelstone-module-")
    try:
        cli = given.cli or os.path.join(HERE, "fake", "ravelstone-cli")
        calls = os.path.join(work, "calls")
        if not given.cli:
            os.environ["RAVELSTONE_FAKE_STATE"] = os.path.join(work, "state.json")
            os.environ["RAVELSTONE_FAKE_CALLS"] = calls
            with open(os.environ["RAVELSTONE_FAKE_STATE"], "w", encoding="utf-8") as state:
                json.dump({"values": START, "log": []}, state)
        else:
            pairs = [text for pair in START.items() for text in pair]
            subprocess.check_call([cli, "set", "--json", "--"] + pairs, stdout=subprocess.DEVNULL)
        os.environ.update(
            ANSIBLE_COLLECTIONS_PATH=os.path.dirname(HERE), ANSIBLE_HOME=work + "/home",
            ANSIBLE_LOCAL_TEMP=work + "/tmp", ANSIBLE_REMOTE_TEMP=work + "/tmp",
            ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0",
            ANSIBLE_LOCALHOST_WARNING="0", ANSIBLE_INVENTORY_UNPARSED_WARNING="0")
        with open(os.path.join(work, "inventory"), "w", encoding="utf-8") as inventory:
            inventory.write("localhost ansible_connection=local ansible_python_interpreter=%s\n"
                            % sys.executable)
        table = os.path.join(work, "table.yml")
        with open(table, "w", encoding="utf-8") as playbook:
            playbook.write(table_plays(cli))
        run_playbook(work, table, {})
        print("module_test: the table's %d values agree in check mode and for real" % len(TABLE))
        # The calls are counted by a wrapper that notes each one, for any command line.
        counting = os.path.join(work, "counting-cli")
        with open(counting, "w", encoding="utf-8") as wrapper:
            wrapper.write('#!/bin/sh\necho "$*" >>"%s.counted"\nexec "%s" "$@"\n' % (calls, cli))
        os.chmod(counting, 0o755)
        run_playbook(work, os.path.join(HERE, "cases.yml"),
                     {"cli": cli, "counting_cli": counting, "counted": calls + ".counted",
                      "work": work, "stand_in": not given.cli})
        print("module_test: passed")
    finally:
        shutil.rmtree(work)


main()
