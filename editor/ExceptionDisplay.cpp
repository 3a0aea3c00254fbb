// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ExceptionDisplay.h"

#include <QtGlobal>
#include <memory>

#include "Exceptions.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "WindowText.h"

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

void ShowText(const std::string& message, const std::string& details = {}) {
  Boxes().showErrorWithDetails(platform::ToUtf8(ApplicationTitle()), settings::DisplayText(message),
                               details);
}

}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

void SetExceptionMessageBoxes(platform::MessageBoxes* boxes) { InstalledBoxes() = boxes; }

platform::MessageBoxes& MessageBoxesInUse() { return Boxes(); }

void ShowException(const std::exception& e) {
  if (dynamic_cast<const dbe::EAbort*>(&e) != nullptr) return;
  // A settings file's message is the system's own fixed text; why it failed is a detail.
  if (const auto* file = dynamic_cast<const settings::SettingsFileFailure*>(&e)) {
    ShowText(file->summary(), file->reason());
    return;
  }
  ShowText(settings::MessageText(e), settings::DetailText(e));
}

void ShowReport(const std::string& text) {
  Boxes().showInformation(platform::ToUtf8(ApplicationTitle()), settings::DisplayText(text));
}

void RunHandler(const std::function<void()>& handler) {
  try {
    try {
      handler();
    } catch (const std::exception& e) {
      ShowException(e);
    } catch (...) {
      ShowText("An unexpected error occurred");
    }
  } catch (...) {
    // Showing the failure failed too; the event loop must still never see it.
    qCritical("Ravelstone: an error could not be shown");
  }
}

}  // namespace editor
