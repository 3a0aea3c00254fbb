// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "DialogFrame.h"
#include "WindowText.h"

namespace platform {
namespace {

// Shows message boxes through QMessageBox, each built on the stack and run with exec(), so a call
// returns only once its box is closed. Errors with and without details meet in show(), while
// questions and information build their own boxes. Each box takes the active window as its parent
// and gets its frame and application modality before exec().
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

 private:
  static void show(QMessageBox::Icon icon, const QString& caption, const std::string& text,
                   const std::string& details) {
    QMessageBox box(icon, caption, ToQString(text), QMessageBox::Ok, QApplication::activeWindow());
    UseDialogFrame(box);
    box.setWindowModality(Qt::ApplicationModal);
    // Setting a detailed text is what makes Qt add the details button, so empty details leave the
    // box with OK alone.
    if (!details.empty()) box.setDetailedText(ToQString(details));
    box.exec();
  }

  std::optional<std::size_t> askQuestion(const std::string& caption, const std::string& text,
                                         const std::vector<std::string>& answers) override {
    QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    UseDialogFrame(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);  // the text quotes values, which are never markup
    // Qt places buttons by role, which can differ from the order added, so the pointers are kept
    // to turn a click back into an index.
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const bool last = i + 1 == answers.size();
      buttons.push_back(box.addButton(ToQString(answers[i]),
                                      last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.empty()) {
      // Enter and Escape both land on the last answer: with three answers, either gives 2 unless
      // the user moves the focus.
      box.setDefaultButton(qobject_cast<QPushButton*>(buttons.back()));
      box.setEscapeButton(buttons.back());
    }
    box.exec();
    // With no answers Qt supplies an OK button of its own, which matches no entry here, so the
    // result is nothing.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (box.clickedButton() == buttons[i]) return i;
    return std::nullopt;
  }

  void showInformation(const std::string& caption, const std::string& text) override {
    QMessageBox box(QMessageBox::Information, ToQString(caption), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    UseDialogFrame(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
};

}  // namespace

std::unique_ptr<MessageBoxes> makeMessageBoxes() { return std::make_unique<QtMessageBoxes>(); }

}  // namespace platform
