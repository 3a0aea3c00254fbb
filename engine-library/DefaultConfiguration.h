// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration a new store starts with, in the order its entries are listed.
#pragma once

#include <span>
#include <string_view>

namespace enginelib {

struct DefaultEntry {
  std::string_view node;  // path of the node holding the entry, "\" for the root
  std::string_view name;
  std::string_view description;
  bool isNode;
  std::string_view value;  // empty for a node
};

// Every node comes before the entries below it.
std::span<const DefaultEntry> defaultConfiguration();

}  // namespace enginelib
