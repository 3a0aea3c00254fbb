#include "ExceptionDisplay.h"

#include <QtGlobal>
#include <memory>

#include "AnsiText.h"
#include "Exceptions.h"
#include "MessageBoxes.h"

namespace editor {
namespace {

QString& Title() {
  static QString title;
  return title;
}

platform::MessageBoxes*& InstalledBoxes() {
  static platform::MessageBoxes* boxes = nullptr;
  return boxes;
}

// Before the start-up installs its boxes, failures still reach the user.
platform::MessageBoxes& Boxes() {
  if (InstalledBoxes() != nullptr) return *InstalledBoxes();
  static const std::unique_ptr<platform::MessageBoxes> fallback = platform::makeMessageBoxes();
  return *fallback;
}

QString MessageOf(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const bde::Exception*>(&e))
    return platform::fromAnsi(ours->message());
  return QString::fromUtf8(e.what());
}

void ShowText(const QString& message) {
  Boxes().showError(ApplicationTitle(), DisplayText(message));
}

}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

void SetExceptionMessageBoxes(platform::MessageBoxes* boxes) { InstalledBoxes() = boxes; }

QString DisplayText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
  return message;
}

void ShowException(const std::exception& e) {
  if (dynamic_cast<const bde::EAbort*>(&e) != nullptr) return;
  ShowText(MessageOf(e));
}

void RunHandler(const std::function<void()>& handler) {
  try {
    try {
      handler();
    } catch (const std::exception& e) {
      ShowException(e);
    } catch (...) {
      ShowText(QStringLiteral("An unexpected error occurred"));
    }
  } catch (...) {
    // Showing the failure failed too; the event loop must still never see it.
    qCritical("Ravelstone: an error could not be shown");
  }
}

}  // namespace editor
