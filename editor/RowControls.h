// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Moving one catalogue value into and out of its control, the same way for every
// transfer, and the window's controls as a set of values.
#pragma once

#include <QString>
#include <string>

#include "SettingValues.h"
#include "SettingsCatalogue.h"

class QComboBox;
class QWidget;

namespace editor {

// The editor speaks the catalogue's terms.
using settings::CatalogueRow;
using settings::ControlKind;
using settings::EngineTransferRows;
using settings::FileTransferRows;
using settings::SettingsCatalogue;

// Chooses "TRUE" on a FALSE/TRUE box only for the exact text "TRUE", else "FALSE".
void TrueFalse(QComboBox* box, const QString& text);

// An edit box takes the text unchanged and shows it from its first character; a
// FALSE/TRUE box goes through TrueFalse.
void ShowValue(QWidget& control, ControlKind kind, const QString& value);

// An edit box's text; a FALSE/TRUE box's chosen item, or the empty text when none is.
QString ControlValue(const QWidget& control, ControlKind kind);

// The controls under `area`, each found by its row's object name.
class ControlValues : public settings::SettingValues {
 public:
  explicit ControlValues(QWidget& area) : area_(area) {}
  std::string value(const CatalogueRow& row) const override;
  void show(const CatalogueRow& row, const std::string& value) override;

 private:
  QWidget& Control(const CatalogueRow& row) const;
  QWidget& area_;
};

}  // namespace editor
