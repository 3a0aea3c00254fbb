// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The command line's one table of commands: each command's name, operands, options, help
// line and handler. Parsing, --help and the manual page's synopsis all come from it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"

namespace cli {

struct CommandOutput;
struct CommandServices;

enum class Option { Verbose, Json, Check, Expect, Last, Force };

struct OptionSpec {
  Option option;
  const char* shortName;  // "-v", or null
  const char* longName;   // "--verbose", or null
  const char* argument;   // the name of the option's argument ("N"), or null for none
  const char* help;
};

using CommandHandler = CommandOutput (*)(const Command&, CommandServices&);

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

struct CommandSpec {
  const char* name;
  CommandKind kind;
  std::size_t minOperands;
  std::size_t maxOperands;   // kAnyNumber: KEY VALUE pairs
  const char* operands;      // as --help shows them
  const char* operandsRoff;  // as the manual page's synopsis shows them
  std::vector<Option> options;
  const char* help;  // one line
  CommandHandler handler;
  bool storesAll;  // a failure has stored nothing, and its message says so
};

std::span<const CommandSpec> CommandTable();
std::span<const OptionSpec> OptionTable();

// The command called `name`; null when there is none.
const CommandSpec* FindCommand(std::string_view name);
const CommandSpec& CommandOf(CommandKind kind);

// The option `argument` spells, short or long; null when none does.
const OptionSpec* FindOption(std::string_view argument);

// --help's text: every command under Commands, every line within 80 columns.
std::string HelpText();

// The SYNOPSIS section's lines of the manual page (roff), one command after another.
std::string SynopsisRoff();

}  // namespace cli
