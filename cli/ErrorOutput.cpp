// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ErrorOutput.h"

#include <cstdio>

namespace cli {

void PrintError(const std::string& text) {
  const std::string line = kMessagePrefix + text + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace cli
