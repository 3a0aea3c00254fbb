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

// For a person: quoted when blanks at the ends would not show or a quotation mark at the
// start could pass for quoting, escaped either way; a message keeps its backslashes and
// line breaks.
TEST(TerminalText, APersonSeesBlanksAtTheEndsAndNoControlInAValueOrAMessage) {
  const struct {
    std::string text;
    std::string shown;
  } values[] = {
      {"plain", "plain"},
      {"", ""},
      {" AM ", "\" AM \""},
      {"x\t", "\"x\\t\""},
      {"\"quoted\"", "\"\\\"quoted\\\"\""},
      {"in\"side", "in\"side"},
      {" \x1b[2J", "\" \\033[2J\""},
  };
  for (const auto& c : values) EXPECT_EQ(cli::PersonText(c.text), c.shown) << c.text;
  EXPECT_EQ(cli::PersonText("a\"b\\", true), "\"a\\\"b\\\\\"");
  EXPECT_EQ(cli::MessageForTerminal("\\SYSTEM\\INIT\\;X is '\x1b]0;t\a\xC2\x9B'\nnext"),
            "\\SYSTEM\\INIT\\;X is '\\033]0;t\\a\\302\\233'\nnext");
}

}  // namespace
