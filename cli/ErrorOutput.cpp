// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ErrorOutput.h"

#include <algorithm>
#include <cstdio>

#include "TerminalText.h"

namespace cli {

void PrintError(const std::string& text) {
  // Escaped whatever standard error is: a message may quote a value or an argument.
  const std::string line = kMessagePrefix + MessageForTerminal(text) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintErrorLines(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    PrintError(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace cli
