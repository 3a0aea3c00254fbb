// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The program's start-up: two engine checks, then the main window or a quiet end.
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace dbe {
class Engine;
}
namespace platform {
class MessageBoxes;
}

namespace app {

// Runs the engine checks; when the engine is usable, runs `runApplication` (which
// creates the main window and runs the message loop). Returns the exit code: 0, or 1
// after an unexpected exception, which is reported in an "Application Error" box.
int RunStartup(dbe::Engine& engine, platform::MessageBoxes& messages, const QString& moduleName,
               const std::function<void()>& runApplication);

// The report of an exception that no one handled.
QString UnexpectedExceptionText(const std::exception& e, const QString& moduleName);

}  // namespace app
