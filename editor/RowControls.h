// Moving one catalogue value into and out of its control, the same way for every
// transfer.
#pragma once

#include <QString>

#include "SettingsCatalogue.h"

class QWidget;

namespace editor {

// An edit box takes the text unchanged; a FALSE/TRUE box goes through TrueFalse.
void ShowValue(QWidget& control, ControlKind kind, const QString& value);

// An edit box's text; a FALSE/TRUE box's chosen item, or the empty text when none is.
QString ControlValue(const QWidget& control, ControlKind kind);

}  // namespace editor
