#include "RowControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <stdexcept>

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

}  // namespace

void ShowValue(QWidget& control, ControlKind kind, const QString& value) {
  switch (kind) {
    case ControlKind::EditBox:
      As<QLineEdit>(control).setText(value);
      return;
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

}  // namespace editor
