// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Every engine status a person can meet: its code, its short name, what it means and what
// to do about it. The command line, the window's message details and the manual pages
// all read this one table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dbe {

struct StatusRow {
  std::uint16_t code;
  const char* name;     // the short name, as the engine's interface spells it
  const char* meaning;  // one sentence
  const char* action;   // what to do, one or two sentences
};

// The table, in order of code.
std::span<const StatusRow> StatusCatalogue();

// The row of `code`; nullptr for a status the table does not know.
const StatusRow* FindStatus(std::uint16_t code);

// "$XXXX" for a status.
std::string StatusCode(std::uint16_t code);

// The explanation of a failure status, one line each: "$XXXX NAME: meaning", then
// "Cause: ..." when `cause` is not empty, then "What to do: ...". A status the table does
// not know is explained as such.
std::string StatusExplanation(std::uint16_t code, const std::string& cause);

}  // namespace dbe
