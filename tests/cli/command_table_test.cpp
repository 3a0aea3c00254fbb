// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The one table of commands: --help and the manual page name every command of it, as it
// has them.
#include "CommandTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Holds the help text and the manual page against cli::CommandTable(), so that a command added to
// the table but not described in both fails here. FileText reads the page from the source tree,
// and PageSection cuts out the section to compare. A file that cannot be opened reads as empty
// text, which shows up as a failed comparison.
std::string FileText(const std::string& name) {
  std::ifstream file(std::string(RAVELSTONE_SOURCE_DIR) + "/" + name);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The text between a section's heading and the next heading of the manual page.
std::string PageSection(const std::string& page, const std::string& heading) {
  const std::size_t start = page.find("\n.SH " + heading + "\n");
  if (start == std::string::npos) return {};
  // The 6 is the five characters of "\n.SH " and the line break after the heading: for SYNOPSIS
  // the body starts 14 characters on.
  const std::size_t body = start + heading.size() + 6;
  // The 1 keeps the section's last line break. In the last section find gives npos, the unsigned
  // sum wraps to a huge length, and substr then takes the rest of the page.
  return page.substr(body, page.find("\n.SH ", body) + 1 - body);
}

TEST(CommandTable, HelpListsEveryCommandUnderCommandsWithinEightyColumns) {
  const std::string help = cli::HelpText();
  const std::size_t commands = help.find("\nCommands:\n");
  const std::size_t options = help.find("\nOptions:\n");
  ASSERT_NE(commands, std::string::npos);
  ASSERT_NE(options, std::string::npos);
  const std::string underCommands = help.substr(commands, options - commands);
  for (const cli::CommandSpec& command : cli::CommandTable())
    EXPECT_NE(underCommands.find("\n  " + std::string(command.name) + " "), std::string::npos)
        << command.name;
  std::size_t start = 0;
  while (start < help.size()) {
    // Counts bytes without the line break. The text has to end in a line break, since start
    // reaches its size only by stepping past the last one.
    const std::size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
  }
}

TEST(CommandTable, TheManualPagesSynopsisAndCommandsAreTheTables) {
  const std::string page = FileText("cli/ravelstone-cli.1");
  EXPECT_EQ(PageSection(page, "SYNOPSIS"),
            cli::SynopsisRoff() +
                ".B ravelstone-cli\n.BR \\-h | \\-\\-help \" | \" \\-V | "
                "\\-\\-version\n");
  const std::string described = PageSection(page, "COMMANDS");
  for (const cli::CommandSpec& command : cli::CommandTable())
    EXPECT_NE(described.find(".TP\n.B" +
                             std::string(command.kind == cli::CommandKind::Get ? "I " : "R ") +
                             command.name),
              std::string::npos)
        << command.name;
}

}  // namespace
