// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The settings file and the text file beside the program are named after the program.
#include <gtest/gtest.h>

#include "FileNames.h"

namespace {

struct Case {
  const char* program;
  const char* extension;
  const char* expected;
};

class ChangeFileExtTest : public ::testing::TestWithParam<Case> {};

TEST_P(ChangeFileExtTest, ReplacesOnlyTheFileNamesExtension) {
  EXPECT_EQ(platform::ChangeFileExt(GetParam().program, GetParam().extension), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeFileExtTest,
    ::testing::Values(Case{"/opt/apps/editor.exe", ".INI", "/opt/apps/editor.INI"},
                      Case{"/opt/apps/ravelstone", ".INI", "/opt/apps/ravelstone.INI"},
                      Case{"/opt/My.Apps/editor", ".INI", "/opt/My.Apps/editor.INI"},
                      Case{"/opt/My.Apps/editor.bin", ".txt", "/opt/My.Apps/editor.txt"},
                      Case{"/opt/apps/archive.tar.gz", ".INI", "/opt/apps/archive.tar.INI"},
                      Case{"/opt/apps/.hidden", ".INI", "/opt/apps/.INI"},
                      Case{"editor", ".INI", "editor.INI"}));

}  // namespace
