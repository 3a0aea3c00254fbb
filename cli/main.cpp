// ravelstone-cli: the engine's configuration and the settings file from a script, with
// no display.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "ConfigAccess.h"
#include "EngineLink.h"
#include "LibraryLoader.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "Registry.h"
#include "StandardErrorBoxes.h"
#include "SystemInfo.h"
#include "bcBDEinit.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

constexpr std::uint16_t kPlatformWindowsNT = 2;

// The machine registry lies at a fixed place relative to the installed program.
std::string MachineRegistryPath() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" +
                         QStringLiteral(RAVELSTONE_REGISTRY_FROM_BIN))
      .toStdString();
}

bool PrintOutput(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// The engine checks of the window's start-up; the first failure's message is printed.
bool EngineUsable(bde::Engine& engine) {
  cli::StandardErrorBoxes messages;
  bde::CheckBDE(engine, messages);
  return bde::BDEAvailable(engine);
}

int Run(const cli::Command& command, bool isWinNT) {
  const auto registry = platform::makeRegistryFile(MachineRegistryPath());
  const auto loader = platform::makeSystemLibraryLoader();
  bde::EngineLink engine(*loader, *registry);
  if (!EngineUsable(engine)) return kFailure;

  bde::EngineConfigAccess config(engine);
  const auto profile = platform::makeProfileFile();
  cli::CommandServices services{config, *profile, isWinNT};
  if (!PrintOutput(cli::RunCommand(command, services))) {
    cli::PrintError(QStringLiteral("Unable to write to standard output"));
    return kFailure;
  }
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  QCoreApplication application(argc, argv);
  try {
    const bool isWinNT = bde::GetPlatformId(*platform::makeSystemInfo()) == kPlatformWindowsNT;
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
