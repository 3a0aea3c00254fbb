// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "DialogFrame.h"
#include "WindowText.h"

namespace platform {
namespace {

class QtMessageBoxes : public MessageBoxes {
 public:
  void showError(const std::string& caption, const std::string& text) override {
    showErrorWithDetails(caption, text, {});
  }

  void showErrorWithDetails(const std::string& caption, const std::string& text,
                            const std::string& details) override {
    show(QMessageBox::Critical, caption.empty() ? QStringLiteral("Error") : ToQString(caption),
         text, details);
  }

  void showInformation(const std::string& caption, const std::string& text) override {
    show(QMessageBox::Information,
         caption.empty() ? QStringLiteral("Information") : ToQString(caption), text, {});
  }

 private:
  static void show(QMessageBox::Icon icon, const QString& caption, const std::string& text,
                   const std::string& details) {
    QMessageBox box(icon, caption, ToQString(text), QMessageBox::Ok, QApplication::activeWindow());
    UseDialogFrame(box);
    box.setWindowModality(Qt::ApplicationModal);
    if (!details.empty()) box.setDetailedText(ToQString(details));
    box.exec();
  }
};

}  // namespace

std::unique_ptr<MessageBoxes> makeMessageBoxes() { return std::make_unique<QtMessageBoxes>(); }

}  // namespace platform
