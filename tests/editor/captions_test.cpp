// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Every caption of the window shows whole, in the designed face and in whatever face
// stands in for it (run again under a font configuration without the designed face).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QToolButton>

#include "FormFakes.h"

namespace {

using editor_test::FormTest;

class Captions : public FormTest {};

TEST_F(Captions, EveryLabelAndToolButtonIsAsWideAsItsText) {
  MakeForm();
  form->show();  // the tool bar lays its buttons out
  QCoreApplication::processEvents();
  if (qEnvironmentVariableIsSet("RAVELSTONE_EXPECT_FALLBACK_FACE")) {
    EXPECT_NE(QFontInfo(form->font()).family(), "Liberation Sans");
  }
  QWidget* area = Find("ClientArea");
  for (QLabel* label : area->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->objectName().toStdString() << ": " << label->text().toStdString();
  }
  for (QToolButton* button : area->findChildren<QToolButton*>()) {
    if (button->text().isEmpty()) continue;  // the tool bar's own overflow button
    EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width())
        << button->objectName().toStdString() << ": " << button->text().toStdString();
  }
  // The tool buttons stand side by side, none over the next.
  const QList<QToolButton*> buttons{Find<QToolButton>("btnGet"), Find<QToolButton>("btnSet"),
                                    Find<QToolButton>("btnReadIni"),
                                    Find<QToolButton>("btnWriteIni")};
  for (qsizetype i = 1; i < buttons.size(); ++i)
    EXPECT_FALSE(buttons[i - 1]->geometry().intersects(buttons[i]->geometry()));
}

}  // namespace
