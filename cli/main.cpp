// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// ravelstone-cli: the engine's configuration and the settings file from a script, with
// no display.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Arguments.h"
#include "CommandTable.h"
#include "Commands.h"
#include "ErrorOutput.h"
#include "FileSystem.h"
#include "InstalledEngine.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "Utf8Text.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;
constexpr int kDifferences = 3;  // diff: the file would change a value

constexpr const char* kUnableToWrite = "Unable to write to standard output";
// After the command's changes were stored: the change stands, only its report is lost.
constexpr const char* kStoredUnableToWrite = "stored; cannot write to standard output";

// Writes `text` on standard output; on a failure, says so (`failure`) with the system's
// reason.
bool PrintOutput(const std::string& text, const char* failure = kUnableToWrite) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  const int reason = errno;
  cli::PrintError(settings::DisplayText(
      failure + (reason != 0 ? ": " + settings::ReasonText(reason) : std::string())));
  return false;
}

// A failure's message, then what it means and its cause; a command that stores all of
// its changes or none says that it stored nothing.
void PrintFailure(bool storesAll, const std::exception& failure) {
  const std::string message = settings::MessageText(failure);
  cli::PrintError(settings::DisplayText(storesAll ? message + "; nothing was stored" : message));
  cli::PrintErrorLines(settings::DetailText(failure));
}

int Run(const cli::Command& command, bool isWinNT) {
  const cli::CommandSpec& spec = cli::CommandOf(command.kind);
  settings::InstalledEngine engine(RAVELSTONE_REGISTRY_FROM_BIN);
  const auto profile = platform::makeProfileFile();
  const auto files = platform::makeFileSystem();
  cli::CommandServices services{
      engine.services(),           *profile, isWinNT, *files, engine.storePath(),
      ::isatty(STDOUT_FILENO) == 1};
  // A history bound the engine passes over is told, not met later as lost history.
  if (command.kind == cli::CommandKind::Log || command.kind == cli::CommandKind::Revert) {
    if (const std::string problem = engine.historySizeProblem(); !problem.empty())
      cli::PrintError(settings::DisplayText(problem));
  }
  cli::CommandOutput output;
  try {
    output = spec.handler(command, services);
  } catch (const std::exception& e) {
    PrintFailure(spec.storesAll, e);
    if (engine.recordMissing()) {
      cli::PrintError(settings::DisplayText("the installation record " +
                                            settings::FileNameText(engine.recordPath()) +
                                            " does not exist"));
    }
    return kFailure;
  }
  if (!PrintOutput(output.text, output.stored ? kStoredUnableToWrite : kUnableToWrite))
    return kFailure;
  return output.differences ? kDifferences : kDone;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    const bool isWinNT = settings::RunningOnWinNT();
    cli::Command command;
    try {
      command = cli::ParseArguments(arguments, isWinNT);
    } catch (const cli::UsageError& e) {
      cli::PrintError(platform::ValidUtf8(e.what()) + "\nTry 'ravelstone-cli --help'.");
      return kUsageError;
    }
    if (command.kind == cli::CommandKind::Help || command.kind == cli::CommandKind::Version)
      return PrintOutput(command.kind == cli::CommandKind::Help ? cli::HelpText()
                                                                : cli::VersionText())
                 ? kDone
                 : kFailure;
    return Run(command, isWinNT);
  } catch (const std::exception& e) {
    cli::PrintError(settings::DisplayText(settings::MessageText(e)));
    return kFailure;
  }
}
