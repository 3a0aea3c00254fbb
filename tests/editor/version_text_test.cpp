// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "VersionText.h"

namespace {

// Each pair is a language and a code page; ms and ls are the two halves of the fixed version.
platform::VersionInfo Info(std::vector<std::pair<std::uint16_t, std::uint16_t>> translations,
                           std::uint32_t ms, std::uint32_t ls) {
  platform::VersionInfo info;
  info.translations = std::move(translations);
  info.fileVersionMS = ms;
  info.fileVersionLS = ls;
  return info;
}

// The key is language then code page, four upper-case hex digits each. A zero or missing half
// falls back to 0409 or 04E4, so {0x0407, 0} gives 040704E4, and later translations are ignored.
TEST(VersionText, StringTableKeyFromTheFirstTranslation) {
  struct Case {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    std::string key;
  };
  const std::vector<Case> cases = {
      {{}, "040904E4"},
      {{{0, 0}}, "040904E4"},
      {{{0x0407, 0}}, "040704E4"},
      {{{0, 0x04B0}}, "040904B0"},
      {{{0x0c0a, 0x04e4}, {0x0409, 0x04B0}}, "0C0A04E4"},
  };
  for (const Case& c : cases) EXPECT_EQ(editor::StringTableKey(Info(c.translations, 0, 0)), c.key);
}

TEST(VersionText, FileVersionStringWinsOverTheFixedVersion) {
  platform::VersionInfo info = Info({{0x0409, 0x04E4}}, 0x00050001, 0x00000002);
  info.stringTables["040904E4"]["FileVersion"] = "5.01 (build 2)";
  EXPECT_EQ(editor::FileVersionText(info), "5.01 (build 2)");
}

TEST(VersionText, FixedVersionWhenTheStringIsMissingEmptyOrInAnotherTable) {
  // Each word holds two 16-bit numbers, high one first: 0x00039C40 gives 3 and 0x9C40, which is
  // 40000.
  platform::VersionInfo info = Info({{0, 0}}, 0x00010002, 0x00039C40);  // 1.2.3.40000
  EXPECT_EQ(editor::FileVersionText(info), "1.2.3.40000");
  info.stringTables["040904E4"]["FileVersion"] = "";
  EXPECT_EQ(editor::FileVersionText(info), "1.2.3.40000");
  info.stringTables["040904E4"].clear();
  // The key here is 040904E4, so a string in this other table is not picked up.
  info.stringTables["040704E4"]["FileVersion"] = "9.9";
  EXPECT_EQ(editor::FileVersionText(info), "1.2.3.40000");
  // The halves are unsigned: 0x8000 must read 32768, not a negative number.
  EXPECT_EQ(editor::FileVersionText(Info({}, 0xFFFFFFFF, 0xFFFF8000)), "65535.65535.65535.32768");
}

TEST(VersionText, NoVersionInformationGivesNoText) {
  EXPECT_EQ(editor::FileVersionText(std::optional<platform::VersionInfo>()), "");
}

}  // namespace
