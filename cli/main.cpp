// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// ravelstone-cli: the engine's configuration and the settings file from a script, with
// no display.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "Arguments.h"
#include "Commands.h"
#include "ConfigAccess.h"
#include "EngineLink.h"
#include "ErrorOutput.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "LibraryLoader.h"
#include "Messages.h"
#include "NodeReading.h"
#include "ProfileFile.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "SystemInfo.h"
#include "Utf8Text.h"
#include "bcDBEinit.h"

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

// The start-up's engine check, held for the whole command: the engine stays started
// (and its library loaded) between the values, each of which still starts and stops it
// as in the window, rather than loading the library again for every value. The engine
// keeps a process's changes together from its first start to its last stop, so this one
// session is the command's transaction: its stop stores every change or none. No
// application object is made: a short run would spend most of its time there.
class HeldEngineStart {
 public:
  explicit HeldEngineStart(dbe::Engine& engine)
      : engine_(engine),
        startStatus_(engine.DbiInit(nullptr)),
        started_(startStatus_ == DBIERR_NONE) {}
  ~HeldEngineStart() { Stop(); }
  HeldEngineStart(const HeldEngineStart&) = delete;
  HeldEngineStart& operator=(const HeldEngineStart&) = delete;

  DBIResult startStatus() const { return startStatus_; }

  // Stops the engine once; the status of that stop, or success when it was not started.
  DBIResult Stop() {
    if (!started_) return DBIERR_NONE;
    started_ = false;
    return engine_.DbiExit();
  }

 private:
  dbe::Engine& engine_;
  DBIResult startStatus_;
  bool started_;
};

std::string EngineErrorText(DBIResult status) {
  return platform::fromAnsi(dbe::EDBEngineError(status).message());
}

// A failure's message; an import that fails has stored nothing (the engine keeps the
// command's changes together until its last stop), and says so.
void PrintFailure(const cli::Command& command, const std::string& message) {
  if (command.kind != cli::CommandKind::Import) {
    cli::PrintError(settings::DisplayText(message));
    return;
  }
  cli::PrintError(settings::DisplayText(message + "; nothing was stored"));
}

// A second line when the installation record the engine link reads is not where the
// program looked for it, which is the usual cause of an engine that does not start.
void PrintMissingRecord(const std::string& registryPath) {
  if (platform::makeFileSystem()->fileExists(registryPath)) return;
  cli::PrintError(settings::DisplayText("the installation record " +
                                        settings::FileNameText(registryPath) + " does not exist"));
}

// The engine's values, counting the changes sent in this session.
class CountingConfigAccess : public dbe::ConfigAccess {
 public:
  explicit CountingConfigAccess(dbe::ConfigAccess& config) : config_(config) {}
  std::string get(const std::string& address) override { return config_.get(address); }
  void set(const std::string& address, const std::string& value) override {
    config_.set(address, value);
    ++changes_;
  }
  int changes() const { return changes_; }

 private:
  dbe::ConfigAccess& config_;
  int changes_ = 0;
};

// Ends the process without the session's last stop, which the engine takes as a session
// that never finished: none of its changes is stored. A stop here would store the
// changes sent before the failure.
[[noreturn]] void EndWithoutStoring() {
  std::fflush(stdout);
  std::_Exit(kFailure);
}

int Run(const cli::Command& command, bool isWinNT) {
  const std::string registryPath =
      platform::PathBesideProgram(platform::RunningProgramPath(), RAVELSTONE_REGISTRY_FROM_BIN);
  const auto registry = platform::makeRegistryFile(registryPath);
  const auto loader = platform::makeSystemLibraryLoader();
  dbe::EngineLink engine(*loader, *registry);
  HeldEngineStart start(engine);
  if (start.startStatus() != DBIERR_NONE) {
    // The window's message for an engine that does not start.
    PrintFailure(command, EngineErrorText(start.startStatus()));
    PrintMissingRecord(registryPath);
    return kFailure;
  }

  // Each node is walked once for all of its values the command reads.
  dbe::NodeWalkingConfigAccess engineConfig(engine);
  CountingConfigAccess config(engineConfig);
  const auto profile = platform::makeProfileFile();
  const auto files = platform::makeFileSystem();
  cli::CommandOutput output;
  try {
    cli::CommandServices services{config, *profile, isWinNT, *files,
                                  dbe::GetDBEConfigFile(*registry)};
    output = cli::RunCommand(command, services);
  } catch (const std::exception& e) {
    PrintFailure(command, settings::MessageText(e));
    if (config.changes() > 0) EndWithoutStoring();
    return kFailure;
  }
  // The last stop stores the command's changes; one that fails is a failure of the
  // command, as it is of the window's start-up check. Nothing is printed before it, so
  // that what import and set print has been stored.
  if (const DBIResult stopStatus = start.Stop(); stopStatus != DBIERR_NONE) {
    PrintFailure(command, EngineErrorText(stopStatus));
    return kFailure;
  }
  if (!PrintOutput(output.text, config.changes() > 0 ? kStoredUnableToWrite : kUnableToWrite))
    return kFailure;
  return output.differences ? kDifferences : kDone;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    const bool isWinNT =
        dbe::GetPlatformId(*platform::makeSystemInfo()) == platform::kPlatformWindowsNT;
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
