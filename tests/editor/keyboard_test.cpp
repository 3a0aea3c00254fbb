// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The window as a keyboard or screen-reader user meets it: keys for the four commands,
// tool buttons in the Tab order, every box announced by its label; and the program's icon
// on every window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "AboutIcon.h"
#include "FormFakes.h"

namespace {

using editor_test::FormTest;

struct CommandKey {
  const char* button;
  const char* key;
  const char* toolTip;
};

constexpr CommandKey kCommandKeys[] = {
    {"btnGet", "F5", "Get Config: engine to window (F5)"},
    {"btnSet", "Ctrl+S", "Set Config: window to engine (Ctrl+S)"},
    {"btnReadIni", "Ctrl+O", "Read Ini: settings file to window (Ctrl+O)"},
    {"btnWriteIni", "Ctrl+Shift+S", "Write Ini: window to settings file (Ctrl+Shift+S)"},
};

constexpr char kMaxBufSizeAddress[] = "\\SYSTEM\\INIT\\;MAXBUFSIZE";

class KeyboardTest : public FormTest {
 protected:
  // Presses `key` on the window; true once exactly `button` has been clicked by it.
  bool Press(const char* key, const char* button) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const CommandKey& command : kCommandKeys)
      spies.push_back(
          std::make_unique<QSignalSpy>(Find<QToolButton>(command.button), &QToolButton::clicked));
    QTest::keySequence(form.get(), QKeySequence(QString::fromLatin1(key)));
    bool clicked = false;
    for (std::size_t i = 0; i < spies.size(); ++i) {
      const bool wanted = std::string_view(kCommandKeys[i].button) == button;
      if (wanted) clicked = QTest::qWaitFor([&] { return spies[i]->count() == 1; });
      EXPECT_EQ(spies[i]->count(), wanted ? 1 : 0) << key << " on " << kCommandKeys[i].button;
    }
    return clicked;
  }

  QString FocusedName() const {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused->objectName() : QString("<nothing>");
  }
};

TEST_F(KeyboardTest, ToolButtonsNameTheirKeys) {
  Show();
  for (const CommandKey& command : kCommandKeys) {
    auto* button = Find<QToolButton>(command.button);
    EXPECT_EQ(button->shortcut(), QKeySequence(QString::fromLatin1(command.key))) << command.key;
    EXPECT_EQ(button->toolTip(), command.toolTip);
  }
}

// A settings file with 8192, an engine with 4096: each key moves the value one step and
// only through its own command.
TEST_F(KeyboardTest, EachKeyRunsItsOwnTransfer) {
  config.values[kMaxBufSizeAddress] = "4096";
  profile.values[{"Init", "MAXBUFSIZE"}] = "8192";
  Show();
  ASSERT_EQ(Edit("Edit3")->text(), "4096");

  ASSERT_TRUE(Press("Ctrl+O", "btnReadIni"));
  EXPECT_EQ(Edit("Edit3")->text(), "8192");
  EXPECT_EQ(config.values[kMaxBufSizeAddress], "4096");

  ASSERT_TRUE(Press("Ctrl+S", "btnSet"));
  EXPECT_EQ(config.values[kMaxBufSizeAddress], "8192");
  EXPECT_EQ(config.sets.size(), 26u);

  Edit("Edit3")->setText("1");
  ASSERT_TRUE(Press("F5", "btnGet"));
  EXPECT_EQ(Edit("Edit3")->text(), "8192");

  profile.values.clear();
  ASSERT_TRUE(Press("Ctrl+Shift+S", "btnWriteIni"));
  EXPECT_EQ(profile.writes.size(), 27u);
  EXPECT_EQ((profile.values[{"Init", "MAXBUFSIZE"}]), "8192");
  EXPECT_TRUE(boxes.shown.empty());
}

// File > Exit on the desktop's standard key, from any box.
TEST_F(KeyboardTest, CtrlQClosesTheWindowAsFileExitDoes) {
  Show();
  EXPECT_EQ(Find<QAction>("Exit1")->shortcut(), QKeySequence("Ctrl+Q"));
  Edit("Edit26")->setFocus(Qt::TabFocusReason);
  QTest::keySequence(QApplication::focusWidget(), QKeySequence("Ctrl+Q"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(KeyboardTest, TabReachesTheToolButtonsAfterTheLastBoxAndSpaceRunsThem) {
  Show();
  EXPECT_EQ(FocusedName(), "Edit9");
  Edit("Edit26")->setFocus(Qt::TabFocusReason);
  for (const char* next : {"btnGet", "btnSet", "btnReadIni", "btnWriteIni", "Edit9"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), next);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_EQ(FocusedName(), "btnWriteIni");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(profile.writes.size(), 27u);
}

// What a screen reader says for each box and list: its label, then its value.
TEST_F(KeyboardTest, ScreenReaderNamesEachBoxByItsLabel) {
  const std::pair<const char*, const char*> kNames[] = {
      {"Edit9", "NET DIR"},
      {"Edit10", "LANGDRIVER"},
      {"Edit11", "LEVEL"},
      {"Edit1", "LANGDRIVER"},
      {"cmbLS", "LOCAL SHARE"},
      {"Edit3", "MAXBUFSIZE"},
      {"Edit4", "MAXFILEHANDLES"},
      {"Edit5", "MEMSIZE"},
      {"Edit6", "MINBUFSIZE"},
      {"Edit7", "SHAREDMEMLOCATION"},
      {"Edit27", "SHAREDMEMLOCATION"},
      {"Edit8", "SHAREDMEMSIZE"},
      {"Edit28", "DBE VERSION"},
      {"cmbFD", "FOURDIGITYEAR"},
      {"cmbZD", "LEADINGZEROD"},
      {"cmbZM", "LEADINGZEROM"},
      {"Edit15", "MODE"},
      {"Edit16", "SEPARATOR"},
      {"cmbYB", "YEARBIASED"},
      {"Edit18", "AMSTRING"},
      {"cmbMS", "MILSECONDS"},
      {"Edit20", "PMSTRING"},
      {"cmbSE", "SECONDS"},
      {"cmbTH", "TWELVEHOUR"},
      {"Edit23", "DECIMALDIGITS"},
      {"Edit24", "DECIMALSEPARATOR"},
      {"cmbLZ", "LEADINGZERON"},
      {"Edit26", "THOUSANDSEPARATOR"},
  };
  config.values[kMaxBufSizeAddress] = "2048";
  Show();
  // An edit box is read by its name; a list by the label it is labelled by (on this
  // desktop a list's own name is its chosen item).
  for (const auto& [control, name] : kNames) {
    QWidget* widget = Find(control);
    EXPECT_EQ(widget->accessibleName().toStdString(), name) << control;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(reader, nullptr) << control;
    if (qobject_cast<QLineEdit*>(widget) != nullptr) {
      EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), name) << control;
    }
    const auto labels = reader->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1) << control;
    EXPECT_EQ(labels[0].first->text(QAccessible::Name).toStdString(), name) << control;
  }
  QAccessibleInterface* maxBufSize = QAccessible::queryAccessibleInterface(Find("Edit3"));
  EXPECT_EQ(maxBufSize->text(QAccessible::Value).toStdString(), "2048");
  QAccessibleInterface* localShare = QAccessible::queryAccessibleInterface(Find("cmbLS"));
  EXPECT_EQ(localShare->text(QAccessible::Value).toStdString(), "TRUE");
  // The two SHAREDMEMLOCATION boxes tell their platforms apart.
  EXPECT_NE(Find("Edit7")->accessibleDescription(), Find("Edit27")->accessibleDescription());
}

TEST_F(KeyboardTest, EveryWindowShowsTheProgramsIcon) {
  editor::UseProgramIconOnEveryWindow();
  EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.ravelstone.Ravelstone");
  const QImage icon = editor::ProgramIconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));

  Show();
  QMessageBox message(QMessageBox::Critical, "Ravelstone", "text");
  QDialog dialog;
  for (QWidget* window : std::initializer_list<QWidget*>{form.get(), &message, &dialog}) {
    EXPECT_EQ(window->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              icon)
        << window->metaObject()->className();
  }
}

}  // namespace
