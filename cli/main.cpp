// ravelstone-cli: the engine's configuration and the settings file from a script, with
// no display.
#include <cstdio>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "Arguments.h"
#include "Commands.h"
#include "ConfigAccess.h"
#include "EngineLink.h"
#include "ErrorOutput.h"
#include "Exceptions.h"
#include "LibraryLoader.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "SystemInfo.h"
#include "bcDBEinit.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

constexpr std::uint16_t kPlatformWindowsNT = 2;

bool PrintOutput(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// The start-up's engine check, held for the whole command: the engine stays started
// (and its library loaded) between the values, each of which still starts and stops it
// as in the window, rather than loading the library again for every value. No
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

void PrintEngineError(DBIResult status) {
  cli::PrintError(platform::fromAnsi(dbe::EDBEngineError(status).message()));
}

int Run(const cli::Command& command, bool isWinNT) {
  const auto registry = platform::makeRegistryFile(
      platform::PathBesideProgram(platform::RunningProgramPath(), RAVELSTONE_REGISTRY_FROM_BIN));
  const auto loader = platform::makeSystemLibraryLoader();
  dbe::EngineLink engine(*loader, *registry);
  HeldEngineStart start(engine);
  if (start.startStatus() != DBIERR_NONE) {
    // The window's message for an engine that does not start.
    PrintEngineError(start.startStatus());
    return kFailure;
  }

  dbe::EngineConfigAccess config(engine);
  const auto profile = platform::makeProfileFile();
  cli::CommandServices services{config, *profile, isWinNT};
  if (!PrintOutput(cli::RunCommand(command, services))) {
    cli::PrintError(QStringLiteral("Unable to write to standard output"));
    return kFailure;
  }
  // A stop that fails is a failure of the command, as it is of the window's start-up check.
  if (const DBIResult stopStatus = start.Stop(); stopStatus != DBIERR_NONE) {
    PrintEngineError(stopStatus);
    return kFailure;
  }
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    const bool isWinNT = dbe::GetPlatformId(*platform::makeSystemInfo()) == kPlatformWindowsNT;
    cli::Command command;
    try {
      command = cli::ParseArguments(arguments, isWinNT);
    } catch (const cli::UsageError& e) {
      cli::PrintError(QString::fromLocal8Bit(e.what()) +
                      QStringLiteral("\nTry 'ravelstone-cli --help'."));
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
