// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalText, EscapesEveryControlCharacterAndNothingElse) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"LATINWE0 /srv/caf\xC3\xA9 ~!\"'", "LATINWE0 /srv/caf\xC3\xA9 ~!\"'"},
      {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"\x1b[2J", "\\033[2J"},
      {std::string("\x01\x1f\x7f", 3), "\\001\\037\\177"},
      {"a\\033", "a\\\\033"},  // a backslash in the value stays told apart from an escape
      {"\xC2\x9B"
       "31m \xC2\xA0",
       "\\302\\23331m \xC2\xA0"},  // CSI as one character; NBSP kept
  };
  for (const auto& c : cases) EXPECT_EQ(cli::TerminalText(c.text), c.shown) << c.text;
}

}  // namespace
