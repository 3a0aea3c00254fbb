// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The table of statuses: every status a person can meet is in it, and both manual pages'
// DIAGNOSTICS and the documentation's list hold it entry for entry, so that they cannot
// drift from what the programs print.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "Exceptions.h"
#include "LinkStatuses.h"
#include "StatusCatalogue.h"

namespace {

// The table as the pages hold it: a tagged paragraph per status.
std::string DiagnosticsEntries() {
  std::string roff;
  for (const dbe::StatusRow& row : dbe::StatusCatalogue()) {
    roff += ".TP\n.B " + dbe::StatusCode(row.code) + " " + row.name + "\n" + row.meaning +
            "\n.br\nWhat to do: " + row.action + "\n";
  }
  return roff;
}

std::string FileText(const std::string& name) {
  std::ifstream file(std::string(RAVELSTONE_SOURCE_DIR) + "/" + name);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The DIAGNOSTICS section's entries: from its first tagged paragraph to the next section.
std::string PageDiagnostics(const std::string& page) {
  const std::string text = FileText(page);
  const std::size_t section = text.find("\n.SH DIAGNOSTICS\n");
  if (section == std::string::npos) return {};
  const std::size_t end = text.find("\n.SH ", section + 1);
  const std::string body = text.substr(section, end - section + 1);
  const std::size_t first = body.find("\n.TP\n");
  return first == std::string::npos ? std::string() : body.substr(first + 1);
}

TEST(StatusCatalogue, BothManualPagesHoldEveryStatusAsTheTableHasIt) {
  for (const char* page : {"cli/ravelstone-cli.1", "resources/ravelstone.1"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(PageDiagnostics(page), DiagnosticsEntries());
  }
}

// The documentation's short list: one table line per status, as the table has it.
TEST(StatusCatalogue, TheDocumentationsListHoldsEveryStatus) {
  const std::string text = FileText("docs/statuses.md");
  std::string expected;
  for (const dbe::StatusRow& row : dbe::StatusCatalogue())
    expected +=
        "| `" + dbe::StatusCode(row.code) + "` | `" + row.name + "` | " + row.meaning + " |\n";
  const std::size_t first = text.find("| `$");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.substr(first), expected);
}

TEST(StatusCatalogue, EveryStatusThatCanReachAPersonHasOneRow) {
  const std::set<unsigned> expected = {
      dbe::kStatusLibraryNotFound, dbe::kStatusLibraryLoadFailed,
      dbe::kStatusOutOfMemory,     dbe::kStatusTooManyStarts,
      dbe::kStatusNotLoaded,       dbe::kStatusNoEntryPoint,
      DBIERR_STORE_NO_REGISTRY,    DBIERR_STORE_UNREADABLE,
      DBIERR_STORE_DAMAGED,        DBIERR_STORE_READONLY,
      DBIERR_STORE_BUSY,           DBIERR_NODE_NOT_FOUND,
      DBIERR_INVALID_HANDLE,       DBIERR_NOT_INITIALIZED,
      DBIERR_BAD_VERSION,          DBIERR_NO_CURRENT_RECORD,
      DBIERR_INVALID_PARAM,        DBIERR_STORE_IO,
      DBIERR_READONLY_CURSOR,      DBIERR_NOT_A_VALUE,
      DBIERR_STORE_FOREIGN_FILE,   DBIERR_STORE_CHANGED,
      DBIERR_SERVICE_UNREACHABLE,  DBIERR_INTERNAL,
  };
  std::set<unsigned> codes;
  unsigned previous = 0;
  for (const dbe::StatusRow& row : dbe::StatusCatalogue()) {
    EXPECT_TRUE(codes.insert(row.code).second) << dbe::StatusCode(row.code);
    EXPECT_GT(row.code, previous) << "in order of code";
    previous = row.code;
    // plain text lines for the pages: no request, no escape
    for (const std::string text : {row.meaning, row.action}) {
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find('\\'), std::string::npos) << text;
      EXPECT_NE(text.front(), '.');
      EXPECT_NE(text.front(), '\'');
    }
  }
  EXPECT_EQ(codes, expected);
}

TEST(StatusCatalogue, AnEngineFailureKeepsItsMessageAndExplainsItselfInItsDetail) {
  const dbe::EDBEngineError error(DBIERR_STORE_READONLY, "/var/lib/x/DBE32.CFG: Permission denied");
  EXPECT_EQ(error.message(),
            "An error occurred while attempting to initialize the Database Engine (error $3E04)");
  EXPECT_EQ(error.detail(),
            "$3E04 STORE_READONLY: You may view the configuration but not change it: the "
            "configuration store cannot be written by you, or polkit did not authorize the "
            "change.\n"
            "Cause: /var/lib/x/DBE32.CFG: Permission denied\n"
            "What to do: Ask an administrator to make the change, or to add you to the group "
            "ravelstone; or authorize the change with an administrator's password when polkit "
            "asks for it.");
  EXPECT_EQ(dbe::EDBEngineError(0x2F01).detail(), "$2F01: a status this program does not know.");
}

}  // namespace
