// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "RowControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <stdexcept>

#include "WindowText.h"

namespace editor {
namespace {

template <typename Box, typename Widget>
Box& As(Widget& control) {
  auto* box = qobject_cast<Box*>(&control);
  if (box == nullptr)
    throw std::logic_error("control " + control.objectName().toStdString() +
                           " is not of its catalogue kind");
  return *box;
}

// An edit box keeps the view of its last painting, and scrolls it only as far as keeps
// the cursor in sight: a box shown scrolled further than its next value is wide would
// show that value's end with the cursor out of sight at its start. Painted empty, the
// box's view is back at its first character.
void ScrollToStart(QLineEdit& edit) {
  if (!edit.isVisible()) return;
  edit.clear();
  edit.repaint();
}

}  // namespace

void TrueFalse(QComboBox* box, const QString& text) {
  box->setCurrentIndex(settings::IsTrueText(platform::ToUtf8(text)) ? 1 : 0);
}

void ShowValue(QWidget& control, ControlKind kind, const QString& value) {
  switch (kind) {
    case ControlKind::EditBox: {
      QLineEdit& edit = As<QLineEdit>(control);
      ScrollToStart(edit);
      edit.setText(value);
      // A value wider than its box shows its start, where a path or a name begins.
      edit.setCursorPosition(0);
      return;
    }
    case ControlKind::FalseTrueBox:
      TrueFalse(&As<QComboBox>(control), value);
      return;
  }
}

QString ControlValue(const QWidget& control, ControlKind kind) {
  switch (kind) {
    case ControlKind::EditBox:
      return As<const QLineEdit>(control).text();
    case ControlKind::FalseTrueBox: {
      const QComboBox& box = As<const QComboBox>(control);
      return box.currentIndex() < 0 ? QString() : box.itemText(box.currentIndex());
    }
  }
  return {};
}

std::string ControlValues::value(const CatalogueRow& row) const {
  return platform::ToUtf8(ControlValue(Control(row), row.kind));
}

void ControlValues::show(const CatalogueRow& row, const std::string& value) {
  ShowValue(Control(row), row.kind, platform::ToQString(value));
}

QWidget& ControlValues::Control(const CatalogueRow& row) const {
  auto* control = area_.findChild<QWidget*>(QString::fromLatin1(row.control));
  if (control == nullptr)
    throw std::logic_error("the window has no control " + std::string(row.control));
  return *control;
}

}  // namespace editor
