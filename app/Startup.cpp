// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The program's start-up sequence.
#include "Startup.h"

#include "AnsiText.h"
#include "ExceptionDisplay.h"
#include "Exceptions.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "WindowText.h"
#include "bcDBEinit.h"

namespace app {

QString UnexpectedExceptionText(const std::exception& e, const QString& moduleName) {
  // No code address is known for a C++ exception; the report names none.
  return QStringLiteral("Exception %1 in module %2 at %3.\n%4")
      .arg(QString::fromStdString(dbe::ExceptionClassName(e)), moduleName,
           QStringLiteral("00000000"),
           platform::ToQString(settings::DisplayText(platform::fromAnsi(e.what()))));
}

int RunStartup(dbe::Engine& engine, platform::MessageBoxes& messages, const QString& moduleName,
               const std::function<void()>& runApplication) {
  try {
    dbe::CheckDBE(engine, messages);
    if (dbe::DBEAvailable(engine)) runApplication();
    return 0;
  } catch (const std::exception& e) {
    messages.showError("Application Error",
                       platform::ToUtf8(UnexpectedExceptionText(e, moduleName)));
    return 1;
  }
}

}  // namespace app
