// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "RowControls.h"

namespace {

using editor::ControlKind;

// The match is exact: letter case counts and nothing is trimmed, so "true" and " TRUE" land on
// index 0 just as "ERROR" and the empty text do.
TEST(TrueFalse, OnlyTheExactTextTrueChoosesTrue) {
  const std::vector<std::pair<QString, int>> cases = {
      {"TRUE", 1}, {"true", 0}, {"True", 0}, {" TRUE", 0}, {"TRUE ", 0}, {"1", 0},
      {"YES", 0},  {"ON", 0},   {"", 0},     {"ERROR", 0}, {"FALSE", 0}};
  for (const auto& [text, index] : cases) {
    QComboBox box;
    box.addItems({"FALSE", "TRUE"});
    // addItems leaves a box that was empty at index 0, the very index most cases expect; from -1,
    // a call that chose nothing would show.
    box.setCurrentIndex(-1);
    editor::TrueFalse(&box, text);
    EXPECT_EQ(box.currentIndex(), index) << text.toStdString();
  }
}

TEST(RowControls, EditBoxValuesPassUnchangedAndAnUnchosenListIsEmpty) {
  QLineEdit edit;
  for (const QString& text : {QString(" 12 "), QString("abc"), QString(), QString("ERROR")}) {
    editor::ShowValue(edit, ControlKind::EditBox, text);
    EXPECT_EQ(editor::ControlValue(edit, ControlKind::EditBox), text);
  }
  // a value wider than the box shows its start
  edit.resize(40, edit.height());
  const QString path = "/a/path/that/is/much/wider/than/the/box";
  editor::ShowValue(edit, ControlKind::EditBox, path);
  // setText leaves the cursor at the end and the box scrolls to it, so the start shows only once
  // the cursor is put back to 0.
  EXPECT_EQ(edit.cursorPosition(), 0);
  EXPECT_EQ(editor::ControlValue(edit, ControlKind::EditBox), path);

  QComboBox box;
  box.addItems({"FALSE", "TRUE"});
  box.setCurrentIndex(-1);
  EXPECT_EQ(editor::ControlValue(box, ControlKind::FalseTrueBox), QString());
  editor::ShowValue(box, ControlKind::FalseTrueBox, "TRUE");
  EXPECT_EQ(editor::ControlValue(box, ControlKind::FalseTrueBox), "TRUE");
  // TRUE is still chosen here, so FALSE must come from this call.
  editor::ShowValue(box, ControlKind::FalseTrueBox, "true");
  EXPECT_EQ(editor::ControlValue(box, ControlKind::FalseTrueBox), "FALSE");
}

}  // namespace
