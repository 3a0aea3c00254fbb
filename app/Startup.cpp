// The program's start-up sequence.
#include "Startup.h"

#include "ExceptionDisplay.h"
#include "Exceptions.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "bcBDEinit.h"

namespace app {

QString UnexpectedExceptionText(const std::exception& e, const QString& moduleName) {
  // No code address is known for a C++ exception; the report names none.
  return QStringLiteral("Exception %1 in module %2 at %3.\n%4")
      .arg(QString::fromStdString(bde::ExceptionClassName(e)), moduleName,
           QStringLiteral("00000000"), settings::DisplayText(QString::fromLatin1(e.what())));
}

int RunStartup(bde::Engine& engine, platform::MessageBoxes& messages, const QString& moduleName,
               const std::function<void()>& runApplication) {
  try {
    bde::CheckBDE(engine, messages);
    if (bde::BDEAvailable(engine)) runApplication();
    return 0;
  } catch (const std::exception& e) {
    messages.showError(QStringLiteral("Application Error"), UnexpectedExceptionText(e, moduleName));
    return 1;
  }
}

}  // namespace app
