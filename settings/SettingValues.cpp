#include "SettingValues.h"

namespace settings {
namespace {

std::size_t IndexOf(const CatalogueRow& row) { return static_cast<std::size_t>(row.position - 1); }

}  // namespace

QString ShownValue(const CatalogueRow& row, const QString& text) {
  if (row.kind == ControlKind::EditBox) return text;
  return IsTrueText(text) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString ValueTable::value(const CatalogueRow& row) const { return values_.at(IndexOf(row)); }

void ValueTable::show(const CatalogueRow& row, const QString& value) {
  values_.at(IndexOf(row)) = ShownValue(row, value);
}

}  // namespace settings
