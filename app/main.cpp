// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Ravelstone: edits the database engine's persistent configuration.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AboutIcon.h"
#include "ConfigAccess.h"
#include "DisplayCheck.h"
#include "EngineLink.h"
#include "ExceptionDisplay.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "HeldSession.h"
#include "LibraryLoader.h"
#include "MessageBoxes.h"
#include "PlacementStore.h"
#include "ProfileFile.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "SettingsFileLocation.h"
#include "Shell.h"
#include "StandardPaths.h"
#include "Startup.h"
#include "SystemInfo.h"
#include "TForm1.h"
#include "VersionInfo.h"

// Refuses to start without a display, then builds what the engine link needs and hands RunStartup
// a callback that builds the window. The window's own helpers live inside that callback, so they
// are created only once the engine checks pass.
int main(int argc, char** argv) {
  if (!app::HasDisplayOrPlatform(&std::getenv, std::vector<std::string>(argv + 1, argv + argc))) {
    std::fprintf(stderr, "%s\n", app::kNoDisplayText);
    return 1;
  }
  QApplication application(argc, argv);
  editor::UseProgramIconOnEveryWindow();

  // Qt needs the application object to exist before it can give this path.
  const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
  const auto registry = platform::makeRegistryFile(
      platform::PathBesideProgram(programPath, RAVELSTONE_REGISTRY_FROM_BIN));
  const auto loader = platform::makeSystemLibraryLoader();
  const auto messages = platform::makeMessageBoxes();
  // Declared after the loader and registry it is given, so it is destroyed before them.
  dbe::EngineLink engine(*loader, *registry);
  editor::SetExceptionMessageBoxes(messages.get());

  const QString moduleName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // Capturing by reference works because RunStartup calls this before it returns, while main's
  // locals still live. An exception thrown inside reaches RunStartup's handler and makes the exit
  // code 1.
  return app::RunStartup(engine, *messages, moduleName, [&] {
    const auto system = platform::makeSystemInfo();
    const auto versions = platform::makeVersionQuery();
    const auto profile = platform::makeProfileFile();
    const auto placement = platform::makePlacementStore();
    const auto files = platform::makeFileSystem();
    const auto shell = platform::makeShell();
    const auto standardPaths = platform::makeStandardPaths();
    dbe::EngineConfigAccess config(engine);
    dbe::EngineHeldSession session(engine);
    dbe::SystemInstallationQueries installation(*registry, *system);
    const settings::SettingsFileLocation settingsFile(
        RAVELSTONE_INSTALLED_FOR_MACHINE ? settings::Installation::ForTheMachine
                                         : settings::Installation::Relocatable,
        platform::ChangeFileExt(programPath, ".INI"), *standardPaths, *files);

    const editor::FormServices services{
        config,       session,
        installation, *versions,
        *profile,     settingsFile,
        *placement,   editor::AboutBoxServices{programPath, *versions, *system, *files, *shell},
    };
    // Declared last, so the form is destroyed before the services and the objects behind them.
    editor::TForm1 form(services);
    form.show();
    // Blocks until the event loop ends, which keeps the form alive. Its result is dropped, so a
    // normal end gives 0 whatever the loop returned.
    QApplication::exec();
  });
}
