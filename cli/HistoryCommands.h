// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration's history from the command line: `log` lists it, `revert` undoes one
// session. The history is read through the engine, from its read-only \HISTORY\ node,
// so whoever may read the store reads it, from whichever copy the engine serves them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bcDBEinit.h"

namespace dbe {
class ConfigAccess;
}

namespace cli {

struct HistoryCommand {
  enum class Kind { Log, Revert };
  Kind kind = Kind::Log;
  std::string key;                   // log: only the changes of this key (empty: all)
  std::optional<std::int64_t> last;  // log -n: only the last N sessions
  bool json = false;                 // log --json
  std::int64_t session = 0;          // revert: the session to undo
  bool force = false;                // revert --force
};

// The history command of the arguments after the program's name; nothing when they name
// another command or ask for help or the version. Throws UsageError.
std::optional<HistoryCommand> ParseHistoryArguments(const std::vector<std::string>& arguments);

struct HistoryServices {
  // Every entry of a node, as the engine lists it.
  std::function<std::vector<dbe::ConfigRecord>(const std::string& nodePath)> listNode;
  dbe::ConfigAccess& config;
  bool isWinNT;
};

// Runs `command` inside the command's engine session and gives back what it prints (in
// UTF-8); a revert's line is ended by what OwnHistoryEntry finds after the commit. A
// revert that is refused throws with the keys' names, having stored nothing.
std::string RunHistoryCommand(const HistoryCommand& command, HistoryServices& services);

// After the session's commit: the id of the newest history entry that this process
// made, or nothing when it made none.
std::optional<std::int64_t> OwnHistoryEntry(HistoryServices& services);

// The usage lines of the history commands and options.
std::string HistoryHelpText();

}  // namespace cli
