// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The command line's commands: each calls one operation of the settings core and renders
// its result.
#pragma once

#include <string>

#include "Arguments.h"

namespace platform {
class FileSystem;
class ProfileFile;
}  // namespace platform

namespace settings {
struct EngineServices;
}

namespace cli {

struct CommandServices {
  settings::EngineServices& engine;
  platform::ProfileFile& profile;
  bool isWinNT;  // chooses the engine's shared-memory location key
  const platform::FileSystem& files;
  std::string storePath;    // the engine's store, which export never writes; empty: unknown
  bool toTerminal = false;  // standard output is a terminal: values are shown for a person
};

struct CommandOutput {
  std::string text;          // for standard output
  bool differences = false;  // diff: the file would change a value
  bool stored = false;       // the command stored a change
};

// The commands that need the engine (help and version do not). Each gives back what it
// prints on standard output: in UTF-8, the user's encoding, JSON too. A failure throws
// with the system's message; a refused change has stored and written nothing.
CommandOutput RunList(const Command& command, CommandServices& services);
CommandOutput RunGet(const Command& command, CommandServices& services);
CommandOutput RunSet(const Command& command, CommandServices& services);
CommandOutput RunExport(const Command& command, CommandServices& services);
CommandOutput RunImport(const Command& command, CommandServices& services);
CommandOutput RunDiff(const Command& command, CommandServices& services);

// The text of --version.
std::string VersionText();

}  // namespace cli
