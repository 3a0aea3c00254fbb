// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The boxes as the real message boxes show them, read from the widget while it waits for
// the user: their icon, text, details and the frame asked of the window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "ExceptionDisplay.h"
#include "MessageBoxes.h"
#include "Messages.h"

namespace {

struct ShownBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption, text, details;
  Qt::WindowFlags flags;
};

ShownBox ShowAndRead(const std::function<void()>& show) {
  ShownBox shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = {box->icon(), box->windowTitle(), box->text(), box->detailedText(), box->windowFlags()};
    box->accept();
  });
  show();
  return shown;
}

class RealBoxes : public ::testing::Test {
 protected:
  RealBoxes() {
    editor::SetApplicationTitle(QStringLiteral("Ravelstone"));
    editor::SetExceptionMessageBoxes(boxes.get());
  }
  ~RealBoxes() override { editor::SetExceptionMessageBoxes(nullptr); }
  std::unique_ptr<platform::MessageBoxes> boxes = platform::makeMessageBoxes();
};

// A report of what was done is an information box; a failed write is an error box with
// the system's fixed text, its reason behind "Show Details". Neither asks for a minimise
// or a maximise button.
TEST_F(RealBoxes, AReportInformsAndAFailedWriteGivesItsReasonAsDetails) {
  const ShownBox report = ShowAndRead([] { editor::ShowReport("Set Config stored it"); });
  EXPECT_EQ(report.icon, QMessageBox::Information);
  EXPECT_EQ(report.caption, "Ravelstone");
  EXPECT_EQ(report.text, "Set Config stored it.");
  EXPECT_EQ(report.details, "");

  const ShownBox failure = ShowAndRead([] {
    editor::ShowException(settings::SettingsFileError::NotRegularFile("/home/u/ravelstone.INI"));
  });
  EXPECT_EQ(failure.icon, QMessageBox::Critical);
  EXPECT_EQ(failure.text, "Unable to write to /home/u/ravelstone.INI.");
  EXPECT_EQ(failure.details, "not a regular file");

  for (const ShownBox& box : {report, failure}) {
    EXPECT_TRUE(box.flags.testFlag(Qt::Dialog));
    EXPECT_TRUE(box.flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(box.flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(box.flags.testFlag(Qt::WindowMaximizeButtonHint));
  }
}

}  // namespace
