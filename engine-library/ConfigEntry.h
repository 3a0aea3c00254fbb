// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// One entry of a node as the store holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace enginelib {

// A node's row id; nothing for the root, which has no row.
using NodeId = std::optional<std::int64_t>;

struct ConfigEntry {
  std::int64_t id = 0;        // the store's row id: what a change is aimed at
  NodeId parent;              // the node the entry lies in
  std::int64_t position = 0;  // its place among the node's entries, with `id` after it
  std::string name;
  std::string description;
  bool isNode = false;
  std::string value;
};

}  // namespace enginelib
