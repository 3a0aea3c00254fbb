// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the command line asks for: one command, its options and its operands, each checked
// against the catalogue before the engine is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SettingsCatalogue.h"

namespace cli {

enum class CommandKind { Help, Version, List, Get, Set, Export, Import, Diff, Log, Revert };

// One value `set` is to store, or (--expect) to find.
struct SetPair {
  const settings::CatalogueRow* row = nullptr;
  std::string value;  // UTF-8
};

struct Command {
  CommandKind kind = CommandKind::Help;
  const settings::CatalogueRow* row = nullptr;  // get
  std::vector<SetPair> pairs;                   // set: in the order given, each key once
  std::vector<SetPair> expected;                // set --expect KEY=VALUE
  // export (empty: standard output), import, diff ("/dev/stdin" for -); the file
  // system's bytes
  std::string file;
  bool verbose = false;              // import, set: print the keys changed
  bool json = false;                 // list, set, import, diff, log: one JSON document
  bool check = false;                // set --check: every check, nothing stored
  std::string key;                   // log: only the changes of this address (empty: all)
  std::optional<std::int64_t> last;  // log -n: only the last N sessions
  std::int64_t session = 0;          // revert: the session to undo
  bool force = false;                // revert --force
};

// A command line that names no command, an unknown command, option or key, or has the
// wrong number of operands; its message says which.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name. `isWinNT` chooses which shared-memory
// location key belongs to the engine. Text operands are in UTF-8, the user's encoding.
Command ParseArguments(const std::vector<std::string>& arguments, bool isWinNT);

}  // namespace cli
