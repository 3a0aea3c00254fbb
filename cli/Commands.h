// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Running one command of the command line over the settings core.
#pragma once

#include <string>

#include "Arguments.h"

namespace dbe {
class ConfigAccess;
}
namespace platform {
class FileSystem;
class ProfileFile;
}  // namespace platform

namespace cli {

struct CommandServices {
  dbe::ConfigAccess& config;
  platform::ProfileFile& profile;
  bool isWinNT;  // chooses the engine's shared-memory location key
  const platform::FileSystem& files;
  std::string storePath;    // the engine's store, which export never writes; empty: unknown
  bool toTerminal = false;  // standard output is a terminal: get and list escape control characters
};

struct CommandOutput {
  std::string text;          // for standard output
  bool differences = false;  // diff: the file would change a value
};

// Runs `command`, one of those that need the engine (help and version do not), and gives
// back what it prints on standard output: in UTF-8, the user's encoding, JSON too. A
// failure throws with the system's message; a refused transfer has stored and written
// nothing.
CommandOutput RunCommand(const Command& command, CommandServices& services);

// The text of --help and of --version.
std::string HelpText();
std::string VersionText();

}  // namespace cli
