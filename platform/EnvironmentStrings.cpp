// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EnvironmentStrings.h"

#include <cstdlib>

namespace platform {

std::string ExpandEnvironmentStrings(const std::string& text) {
  std::string expanded;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t open = text.find('%', from);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      expanded += text.substr(from, open - from);
      expanded += value;
      from = close + 1;
    } else {
      // Left as it stands; the closing "%" may open the next name.
      expanded += text.substr(from, close - from);
      from = close;
    }
  }
  if (from < text.size()) expanded += text.substr(from);
  return expanded;
}

}  // namespace platform
