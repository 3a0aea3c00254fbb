// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A set of values, one per catalogue row, as UTF-8 text: what the window shows and edits,
// or what the command line prints and parses. The transfers fill one and send one.
#pragma once

#include <array>
#include <string>

#include "SettingsCatalogue.h"

namespace settings {

class SettingValues {
 public:
  virtual ~SettingValues() = default;
  // The row's value as it would be sent: any text, checked only by the transfer.
  virtual std::string value(const CatalogueRow& row) const = 0;
  // Shows a transferred value on the row, as the row's kind shows it.
  virtual void show(const CatalogueRow& row, const std::string& value) = 0;
};

// What a FALSE/TRUE row shows for a text: "TRUE" only for the exact text "TRUE", else
// "FALSE". An edit row shows every text unchanged.
std::string ShownValue(const CatalogueRow& row, const std::string& text);

// A set of values held in memory, shown the way the window's controls show them.
class ValueTable : public SettingValues {
 public:
  std::string value(const CatalogueRow& row) const override;
  void show(const CatalogueRow& row, const std::string& value) override;

 private:
  std::array<std::string, kCatalogueSize> values_;  // by catalogue position
};

}  // namespace settings
