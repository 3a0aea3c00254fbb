// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// ravelstone-cli: the engine's configuration and the settings file from a script, with
// no display.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "AnsiText.h"
#include "Arguments.h"
#include "Commands.h"
#include "ConfigAccess.h"
#include "EngineLink.h"
#include "EngineSession.h"
#include "ErrorOutput.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "HistoryCommands.h"
#include "LibraryLoader.h"
#include "Messages.h"
#include "NodeReading.h"
#include "PathAccess.h"
#include "ProfileFile.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "StoreDiagnosis.h"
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

// A failure's message, then what it means and its cause; an import that fails has stored
// nothing (the engine keeps the command's changes together until its last stop), and says
// so.
void PrintFailure(bool storesAll, const std::exception& failure) {
  const std::string message = settings::MessageText(failure);
  if (!storesAll) {
    cli::PrintError(settings::DisplayText(message));
  } else {
    cli::PrintError(settings::DisplayText(message + "; nothing was stored"));
  }
  cli::PrintErrorLines(settings::DetailText(failure));
}

void PrintEngineFailure(bool storesAll, const dbe::Engine& engine, DBIResult status) {
  PrintFailure(storesAll, dbe::EDBEngineError(status, engine.failureCause(status)));
}

// A last line when there is nothing where the program looked for the installation record
// the engine link reads, which is the usual cause of an engine that does not start.
void PrintMissingRecord(const std::string& registryPath) {
  if (platform::makePathAccess()->readFailure(registryPath) != ENOENT) return;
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

// What a command does inside its engine session, and what it prints after the session's
// commit (added to what it printed inside).
struct EngineWork {
  std::function<cli::CommandOutput(dbe::Engine&, dbe::ConfigAccess&, const platform::Registry&)>
      inSession;
  std::function<std::string(dbe::Engine&)> afterCommit;
};

int RunOnEngine(bool storesAll, const EngineWork& work) {
  const std::string registryPath =
      platform::PathBesideProgram(platform::RunningProgramPath(), RAVELSTONE_REGISTRY_FROM_BIN);
  const auto registry = platform::makeRegistryFile(registryPath);
  const auto loader = platform::makeSystemLibraryLoader();
  dbe::EngineLink engine(*loader, *registry);
  // Every failure from here on abandons the session, so that none of its changes is stored.
  cli::EngineSession session(engine, kFailure);
  if (session.startStatus() != DBIERR_NONE) {
    // The window's message for an engine that does not start.
    PrintEngineFailure(storesAll, engine, session.startStatus());
    PrintMissingRecord(registryPath);
    return kFailure;
  }

  // Each node is walked once for all of its values the command reads.
  dbe::NodeWalkingConfigAccess engineConfig(engine);
  CountingConfigAccess config(engineConfig);
  cli::CommandOutput output;
  try {
    output = work.inSession(engine, config, *registry);
  } catch (const std::exception& e) {
    PrintFailure(storesAll, e);
    session.Abandon();
  }
  // The last stop stores the command's changes; one that fails is a failure of the
  // command, as it is of the window's start-up check. Nothing is printed before it, so
  // that what import and set print has been stored.
  if (const DBIResult stopStatus = session.Commit(); stopStatus != DBIERR_NONE) {
    PrintEngineFailure(storesAll, engine, stopStatus);
    return kFailure;
  }
  if (work.afterCommit) {
    try {
      output.text += work.afterCommit(engine);
    } catch (const std::exception& e) {
      // Stored all the same; only what would be told of it is missing.
      cli::PrintError(settings::DisplayText(settings::MessageText(e)));
    }
  }
  if (!PrintOutput(output.text, config.changes() > 0 ? kStoredUnableToWrite : kUnableToWrite))
    return kFailure;
  return output.differences ? kDifferences : kDone;
}

int Run(const cli::Command& command, bool isWinNT) {
  const auto profile = platform::makeProfileFile();
  const auto files = platform::makeFileSystem();
  return RunOnEngine(
      command.kind == cli::CommandKind::Import,
      {[&](dbe::Engine&, dbe::ConfigAccess& config, const platform::Registry& registry) {
         cli::CommandServices services{config,
                                       *profile,
                                       isWinNT,
                                       *files,
                                       dbe::GetDBEConfigFile(registry),
                                       ::isatty(STDOUT_FILENO) == 1};
         return cli::RunCommand(command, services);
       },
       {}});
}

cli::HistoryServices HistoryServicesOn(dbe::Engine& engine, dbe::ConfigAccess& config,
                                       bool isWinNT) {
  return {[&engine](const std::string& node) { return dbe::ListConfigNode(engine, node); }, config,
          isWinNT};
}

// A revert tells the history entry it made, which it finds once its session is stored.
int RunHistory(const cli::HistoryCommand& command, bool isWinNT) {
  const bool reverts = command.kind == cli::HistoryCommand::Kind::Revert;
  dbe::ConfigAccess* sessionConfig = nullptr;
  EngineWork work{
      [&](dbe::Engine& engine, dbe::ConfigAccess& config, const platform::Registry& registry) {
        // A bound the engine passes over is told, not met later as lost history.
        if (const std::string problem = dbe::HistorySizeProblem(registry); !problem.empty())
          cli::PrintError(settings::DisplayText(problem));
        sessionConfig = &config;
        cli::HistoryServices services = HistoryServicesOn(engine, config, isWinNT);
        return cli::CommandOutput{cli::RunHistoryCommand(command, services)};
      },
      {}};
  if (reverts) {
    work.afterCommit = [&](dbe::Engine& engine) {
      cli::HistoryServices services = HistoryServicesOn(engine, *sessionConfig, isWinNT);
      const std::optional<std::int64_t> entry = cli::OwnHistoryEntry(services);
      return (entry ? " as session " + std::to_string(*entry) : std::string()) + "\n";
    };
  }
  return RunOnEngine(reverts, work);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    const bool isWinNT =
        dbe::GetPlatformId(*platform::makeSystemInfo()) == platform::kPlatformWindowsNT;
    cli::Command command;
    try {
      if (const auto history = cli::ParseHistoryArguments(arguments))
        return RunHistory(*history, isWinNT);
      command = cli::ParseArguments(arguments, isWinNT);
    } catch (const cli::UsageError& e) {
      cli::PrintError(platform::ValidUtf8(e.what()) + "\nTry 'ravelstone-cli --help'.");
      return kUsageError;
    }
    if (command.kind == cli::CommandKind::Help || command.kind == cli::CommandKind::Version)
      return PrintOutput(command.kind == cli::CommandKind::Help
                             ? cli::HelpText() + cli::HistoryHelpText()
                             : cli::VersionText())
                 ? kDone
                 : kFailure;
    return Run(command, isWinNT);
  } catch (const std::exception& e) {
    cli::PrintError(settings::DisplayText(settings::MessageText(e)));
    return kFailure;
  }
}
