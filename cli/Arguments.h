// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the command line asks for: one command, its options and its operands, each checked
// against the catalogue before the engine is touched.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "SettingsCatalogue.h"

namespace cli {

enum class CommandKind { Help, Version, List, Get, Set, Export, Import, Diff };

// One value `set` is to store.
struct SetPair {
  const settings::CatalogueRow* row = nullptr;
  std::string value;  // UTF-8
};

struct Command {
  CommandKind kind = CommandKind::Help;
  const settings::CatalogueRow* row = nullptr;  // get
  std::vector<SetPair> pairs;                   // set: in the order given, each key once
  // export (empty: standard output), import, diff ("/dev/stdin" for -); the file
  // system's bytes
  std::string file;
  bool verbose = false;  // import, set: print the keys changed
  bool json = false;     // list: one JSON object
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
