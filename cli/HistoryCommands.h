// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration's history from the command line: `log` lists it, `revert` undoes one
// session. The history is read through the settings core, from the engine's read-only
// \HISTORY\ node, so whoever may read the store reads it.
#pragma once

#include "Commands.h"

namespace cli {

// log: the sessions newest first, their changes one a line (or --json: an array).
CommandOutput RunLog(const Command& command, CommandServices& services);

// revert: "reverted session N as session M". A revert that is refused throws with the
// keys' names, having stored nothing.
CommandOutput RunRevert(const Command& command, CommandServices& services);

}  // namespace cli
