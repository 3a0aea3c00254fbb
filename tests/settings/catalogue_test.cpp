// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ExpectedCatalogue.h"
#include "SettingsCatalogue.h"

namespace {

using settings::CatalogueRow;
using settings::ControlKind;

// Checks the settings catalogue against the lists in ExpectedCatalogue.h: the order and sections
// of its rows, which rows go to the engine and which to the file, the names shown for rows, and
// the lookup by key. The helpers turn selected rows into plain lists of strings, so that one
// comparison covers both the contents and the order.
const std::vector<std::string>& kKeys = expected::kFileKeys;
const std::vector<std::string>& kAddresses = expected::kEngineAddresses;

std::vector<std::string> Keys(const std::vector<const CatalogueRow*>& rows) {
  std::vector<std::string> keys;
  for (const CatalogueRow* row : rows) keys.emplace_back(row->key);
  return keys;
}

std::vector<std::string> Addresses(const std::vector<const CatalogueRow*>& rows) {
  std::vector<std::string> addresses;
  for (const CatalogueRow* row : rows) addresses.emplace_back(row->address);
  return addresses;
}

// A key that is not in the list leaves it whole, so a misspelled name shows up as a failed
// comparison.
std::vector<std::string> AllKeysBut(const std::string& left_out) {
  std::vector<std::string> keys;
  for (const std::string& key : kKeys)
    if (key != left_out) keys.push_back(key);
  return keys;
}

TEST(SettingsCatalogue, RowsAreInTransferOrderWithTheirCountsAndSections) {
  const auto rows = settings::SettingsCatalogue();
  std::map<std::string_view, int> keysPerSection;
  std::vector<std::string> keys;
  std::set<std::string_view> nodes;
  int lists = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Positions count from 1, the index from 0.
    EXPECT_EQ(rows[i].position, static_cast<int>(i) + 1);
    // every label is its row's engine entry name
    EXPECT_EQ(rows[i].address.substr(rows[i].address.find(';') + 1), rows[i].label);
    ++keysPerSection[rows[i].section];
    keys.emplace_back(rows[i].key);
    // The node is the part of the address up to and including the ";". Without a ";" npos + 1
    // wraps to 0, and an empty node would be counted.
    nodes.insert(rows[i].address.substr(0, rows[i].address.find(';') + 1));
    if (rows[i].kind == ControlKind::FalseTrueBox) ++lists;
  }
  EXPECT_EQ(keys, kKeys);
  EXPECT_EQ(lists, 9);
  EXPECT_EQ(nodes.size(), 6u);
  // The counts add up to 27 rows, so a new row changes its section's number here as well as the
  // expected keys.
  EXPECT_EQ(keysPerSection,
            (std::map<std::string_view, int>{
                {"Init", 9}, {"Table", 3}, {"Date", 6}, {"Time", 5}, {"Number", 4}}));
}

TEST(SettingsCatalogue, EngineTransferTakesTheSharedMemoryBoxOfThePlatform) {
  EXPECT_EQ(Keys(settings::EngineTransferRows(false)), AllKeysBut("SHAREDMEMLOCATION-NT"));
  EXPECT_EQ(Keys(settings::EngineTransferRows(true)), AllKeysBut("SHAREDMEMLOCATION-95"));
  // The two shared memory rows differ in key and control but share one engine address, so the
  // addresses are the same whichever row is left out.
  EXPECT_EQ(Addresses(settings::EngineTransferRows(false)), kAddresses);
  EXPECT_EQ(Addresses(settings::EngineTransferRows(true)), kAddresses);
  // Both rows take the seventh place: the NT row has index 7 in the catalogue and moves up to 6
  // when the other one is left out.
  EXPECT_EQ(settings::EngineTransferRows(false)[6]->control, "Edit7");
  EXPECT_EQ(settings::EngineTransferRows(true)[6]->control, "Edit27");
  // The file has a separate key for each of the two rows, so here neither is left out.
  EXPECT_EQ(Keys(settings::FileTransferRows()), kKeys);
}

TEST(SettingsCatalogue, SettingNamesTellTheLookAlikeRowsApart) {
  const auto rows = settings::SettingsCatalogue();
  // LANGDRIVER stands in two sections, so the section's title is added; the shared memory rows lie
  // in the same section and need the platform as well.
  EXPECT_EQ(settings::SettingName(rows[0]), "LANGDRIVER (System Initialization Settings)");
  EXPECT_EQ(settings::SettingName(rows[10]), "LANGDRIVER (Table Driver Settings)");
  EXPECT_EQ(settings::SettingName(rows[7]),
            "SHAREDMEMLOCATION (System Initialization Settings, Windows NT)");
}

TEST(SettingsCatalogue, KeysAreFoundInAnyLetterCase) {
  struct Case {
    std::string key;
    const char* found;  // null: no row
  };
  // A key has to match as a whole, so LANGDRIVE, one letter short, finds nothing, and neither does
  // empty text.
  const std::vector<Case> cases = {
      {"LANGDRIVER", "LANGDRIVER"},
      {"tableNetDir", "TABLENETDIR"},
      {"sharedmemlocation-nt", "SHAREDMEMLOCATION-NT"},
      {"LOCAL SHARE", nullptr},  // an engine entry name, not a key
      {"LANGDRIVE", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const CatalogueRow* row = settings::FindByKey(c.key);
    if (c.found == nullptr) {
      EXPECT_EQ(row, nullptr) << c.key;
    } else {
      // ASSERT ends the test here when no row was found, before the next line would read through a
      // null pointer.
      ASSERT_NE(row, nullptr) << c.key;
      EXPECT_EQ(row->key, c.found);
    }
  }
}

}  // namespace
