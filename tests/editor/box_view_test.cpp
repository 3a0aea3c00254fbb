// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What an edit box shows after a transfer: its new value from the first character,
// whether the user had the box scrolled to its end with the cursor, or left it so.
#include <gtest/gtest.h>

#include <QTest>

#include "FormFakes.h"

namespace {

using editor::CatalogueRow;
using editor_test::FormTest;

const CatalogueRow& RowOf(std::string_view control) {
  for (const CatalogueRow& row : editor::SettingsCatalogue())
    if (row.control == control) return row;
  throw std::logic_error("no row for " + std::string(control));
}

// Wider than a box, but narrower than a box scrolled to the end of the long value is
// scrolled: the view kept from before would show this value's end.
const QString kNewValue = "START" + QString(40, 'z') + "FINISH";
const QString kLongValue = "BEGIN" + QString(120, 'q');

class BoxViewTest : public FormTest {
 protected:
  // Where the box draws its cursor, as of a fresh painting.
  static QRect CursorRect(QLineEdit* edit) {
    edit->grab();
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  }

  // Offers `value` to the next transfer of `kind` for `row`.
  void Offer(const char* transfer, const CatalogueRow& row, const QString& value) {
    if (std::string_view(transfer) == "btnGet") {
      config.values[std::string(row.address)] = value.toStdString();
    } else {
      profile.values[{std::string(row.section), std::string(row.key)}] = value.toStdString();
    }
  }
};

TEST_F(BoxViewTest, AfterGetConfigAndReadIniEachBoxShowsItsValueFromTheStart) {
  struct Case {
    const char* transfer;
    const char* box;
    bool focused;
  };
  const Case kCases[] = {
      {"btnGet", "Edit26", true},
      {"btnGet", "Edit9", false},
      {"btnReadIni", "Edit26", true},
      {"btnReadIni", "Edit9", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.transfer) + " " + c.box + (c.focused ? " focused" : ""));
    Show();
    QLineEdit* edit = Edit(c.box);
    edit->setCursorPosition(0);
    const QRect atStart = CursorRect(edit);

    // The user types a long value and leaves the view at its end.
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(kLongValue);
    edit->end(false);
    const QRect atEnd = CursorRect(edit);
    ASSERT_NE(atEnd, atStart);
    if (!c.focused) Edit("Edit3")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(edit->hasFocus(), c.focused);

    Offer(c.transfer, RowOf(c.box), kNewValue);
    Click(c.transfer);
    EXPECT_EQ(edit->text(), kNewValue);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(CursorRect(edit), atStart) << "the view is not at the first character";
    EXPECT_TRUE(boxes.shown.empty());
    form.reset();
  }
}

// The start-up's transfer fills boxes not yet painted: they too show the start.
TEST_F(BoxViewTest, AtStartUpEachBoxShowsItsValueFromTheStart) {
  config.values[std::string(RowOf("Edit26").address)] = kNewValue.toStdString();
  Show();
  QLineEdit* edit = Edit("Edit26");
  EXPECT_EQ(edit->cursorPosition(), 0);
  const QRect shown = CursorRect(edit);
  edit->setText("S");
  edit->setCursorPosition(0);
  EXPECT_EQ(CursorRect(edit), shown);
}

}  // namespace
