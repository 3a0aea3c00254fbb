# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
"""Turns the values of a ravelstone.config.settings task into the texts they were written
as, before the module runs on the managed machine. YAML reads 010 as 8, 1:30 as 90 and
yes as true; only the playbook's own text tells them apart, and only the controller
holds it."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import re

import yaml

from ansible.module_utils.common._collections_compat import Mapping
from ansible.plugins.action import ActionBase

# The integers stored as written: the same text comes back from the number.
PLAIN_DECIMAL = re.compile(r"-?(0|[1-9][0-9]*)\Z")

# The words the FALSE/TRUE settings take, which YAML reads as booleans.
FALSE_TRUE = ("FALSE", "TRUE")

INT_TAG = "tag:yaml.org,2002:int"
BOOL_TAG = "tag:yaml.org,2002:bool"
STR_TAG = "tag:yaml.org,2002:str"


class Refused(Exception):
    pass


def node_at(node, line, column):
    """The node of a composed YAML document that starts at the 1-based line and column."""
    if node.start_mark.line + 1 == line and node.start_mark.column + 1 == column:
        if isinstance(node, yaml.MappingNode):
            return node
    children = []
    if isinstance(node, yaml.MappingNode):
        children = [child for pair in node.value for child in pair]
    elif isinstance(node, yaml.SequenceNode):
        children = node.value
    for child in children:
        found = node_at(child, line, column)
        if found is not None:
            return found
    return None


def written_nodes(values):
    """The value nodes of the mapping `values` as its playbook wrote it, by key; empty when
    it came from a template or a variable, whose text is not at hand."""
    position = getattr(values, "ansible_pos", None)
    if not position:
        return {}
    path, line, column = position
    try:
        with open(path, encoding="utf-8") as playbook:
            documents = list(yaml.compose_all(playbook, Loader=yaml.SafeLoader))
    except (OSError, UnicodeError, yaml.YAMLError):
        return {}
    for document in documents:
        mapping = node_at(document, line, column) if document is not None else None
        if mapping is not None:
            return {key.value: value for key, value in mapping.value
                    if isinstance(key, yaml.ScalarNode)}
    return {}


def kind(value):
    if value is None:
        return "a missing value"
    if isinstance(value, bool):
        return "the boolean %s" % ("true" if value else "false")
    if isinstance(value, (int, float)):
        return "the number %r" % value
    return "a %s" % ("list" if isinstance(value, list) else
                     "mapping" if isinstance(value, Mapping) else type(value).__name__)


def value_text(key, value, node):
    """The text to store for `key`: a string as it is; a plain decimal integer or a
    FALSE/TRUE word as written. Anything else is refused."""
    if isinstance(value, str):
        return value
    if isinstance(node, yaml.ScalarNode) and node.style is None and node.tag != STR_TAG:
        if isinstance(value, bool):
            if node.tag == BOOL_TAG and node.value.upper() in FALSE_TRUE:
                return node.value
        elif isinstance(value, int):
            if node.tag == INT_TAG and PLAIN_DECIMAL.match(node.value):
                return node.value
        written = "written %s, which YAML reads as" % node.value if node.value else "empty:"
        raise Refused("The value of %s is %s %s; quote the value to store it as written."
                      % (key, written, kind(value)))
    templated = node is None or isinstance(node, yaml.ScalarNode) and node.tag == STR_TAG
    if templated and isinstance(value, (int, float)):
        raise Refused("The value of %s is %s from a template or a variable, whose written "
                      "form cannot be seen; quote the value to give it as text."
                      % (key, kind(value)))
    raise Refused("The value of %s is %s; quote the value to give it as text."
                  % (key, kind(value)))


def written_values(task):
    """The task's values as texts, each read against the playbook's text when the values
    are the mapping the task itself wrote (not a template's result)."""
    given = task._ds.get(task.action) if isinstance(task._ds, Mapping) else None
    given = given.get("values") if isinstance(given, Mapping) else None
    nodes = written_nodes(given) if isinstance(given, Mapping) else {}
    return {key: value_text(key, value, nodes.get(str(key)))
            for key, value in task.args["values"].items()}


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        arguments = dict(self._task.args)
        if isinstance(arguments.get("values"), Mapping):
            try:
                arguments["values"] = written_values(self._task)
            except Refused as refusal:
                result.update(failed=True, msg=str(refusal))
                return result
        result.update(self._execute_module(module_args=arguments, task_vars=task_vars))
        return result
