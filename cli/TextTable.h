// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Values held by the command line for a transfer.
#pragma once

#include <array>
#include <string>

#include "SettingValues.h"

namespace cli {

// A set of values kept exactly as they came: what the engine or the file holds, before
// any box shows it.
class TextTable : public settings::SettingValues {
 public:
  std::string value(const settings::CatalogueRow& row) const override {
    return values_[Index(row)];
  }
  void show(const settings::CatalogueRow& row, const std::string& value) override {
    values_[Index(row)] = value;
  }

 private:
  static std::size_t Index(const settings::CatalogueRow& row) {
    return static_cast<std::size_t>(row.position - 1);  // positions count from 1
  }
  std::array<std::string, settings::kCatalogueSize> values_;
};

}  // namespace cli
