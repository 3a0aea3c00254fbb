// Running one command of the command line over the settings core.
#pragma once

#include <string>

#include "Arguments.h"

namespace dbe {
class ConfigAccess;
}
namespace platform {
class ProfileFile;
}

namespace cli {

struct CommandServices {
  dbe::ConfigAccess& config;
  platform::ProfileFile& profile;
  bool isWinNT;  // chooses the engine's shared-memory location key
};

// Runs `command`, one of those that need the engine (help and version do not), and gives
// back what it prints on standard output, in the user's local encoding. A failure throws with the
// system's message; a refused transfer has stored and written nothing.
std::string RunCommand(const Command& command, CommandServices& services);

// The text of --help and of --version.
std::string HelpText();
std::string VersionText();

}  // namespace cli
