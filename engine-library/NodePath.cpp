// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "NodePath.h"

namespace enginelib {

// Splits a path by cutting one level after another off the front of the view.
std::optional<std::vector<std::string>> splitNodePath(std::string_view path) {
  if (path.empty() || path.front() != '\\') return std::nullopt;
  path.remove_prefix(1);
  std::vector<std::string> levels;
  if (path.empty()) return levels;
  // Drops one separator only, so "\A\\" still ends in an empty level and is refused.
  if (path.back() == '\\') path.remove_suffix(1);
  while (true) {
    const auto separator = path.find('\\');
    const auto level = path.substr(0, separator);
    if (level.empty()) return std::nullopt;
    levels.emplace_back(level);
    if (separator == std::string_view::npos) return levels;
    path.remove_prefix(separator + 1);
  }
}

}  // namespace enginelib
