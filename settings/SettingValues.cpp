// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "SettingValues.h"

namespace settings {
namespace {

// Keeps one text per catalogue row in a fixed array, turning the row's 1-based position into the
// index, and normalises each text as it is shown, so reading a row returns its displayed form.
std::size_t IndexOf(const CatalogueRow& row) { return static_cast<std::size_t>(row.position - 1); }

}  // namespace

std::string ShownValue(const CatalogueRow& row, const std::string& text) {
  if (row.kind == ControlKind::EditBox) return text;
  return IsTrueText(text) ? "TRUE" : "FALSE";
}

std::string ValueTable::value(const CatalogueRow& row) const { return values_.at(IndexOf(row)); }

void ValueTable::show(const CatalogueRow& row, const std::string& value) {
  values_.at(IndexOf(row)) = ShownValue(row, value);
}

}  // namespace settings
