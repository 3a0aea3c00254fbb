// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>

#include "ExceptionDisplay.h"
#include "FormFakes.h"
#include "Messages.h"

namespace {

using editor_test::FakeMessageBoxes;

// The last character is compared with the full stop, 0x2E. A slash (0x2F), digits, the colon and
// letters lie above it and get one; a blank, "!", ")" and "," lie below it and do not. A full stop
// equals it, so it is not doubled, and an empty message stays empty. Characters beyond ASCII must
// count as high, although their bytes are negative where char is signed.
TEST(ExceptionDisplay, FullStopOnlyAfterACharacterAboveTheFullStop) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Disk full", "Disk full."},
      {"error 12", "error 12."},
      {"Path:", "Path:."},
      {"Why?", "Why?."},
      {"(error $2101)", "(error $2101)"},
      {"Stop!", "Stop!"},
      {"a,", "a,"},
      {"Done.", "Done."},
      {"trailing ", "trailing "},
      {"Fehler \u00e4", "Fehler \u00e4."},  // a character above 0x7F
      {"\u20ac", "\u20ac."},
      {"\U0001F600", "\U0001F600."},  // beyond U+FFFF
      {"tab\t", "tab\t"},
      {"slash/", "slash/."},
  };
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(settings::DisplayText(message), shown) << message;
}

class ExceptionDisplayTest : public ::testing::Test {
 protected:
  ExceptionDisplayTest() {
    editor::SetExceptionMessageBoxes(&boxes);
    editor::SetApplicationTitle("Ravelstone");
  }
  // The boxes and the title are set for the whole program. They are reset here because the fake
  // boxes end with the fixture, and a later test must not reach them through the old pointer.
  ~ExceptionDisplayTest() override {
    editor::SetExceptionMessageBoxes(nullptr);
    editor::SetApplicationTitle(QString());
  }
  FakeMessageBoxes boxes;
};

TEST_F(ExceptionDisplayTest, ShowsTheMessageCaptionedWithTheTitle) {
  // The byte 0xE9 is read as Latin-1 and becomes U+00E9. The full stop in the literal also ends
  // the hexadecimal escape, which would otherwise take in any hexadecimal digits that followed.
  editor::RunHandler([] { throw dbe::EIniFileException("Unable to write to /x/\xE9.INI"); });
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Ravelstone");
  EXPECT_EQ(boxes.shown[0].text, "Unable to write to /x/\u00e9.INI.");  // single-byte text

  editor::SetApplicationTitle(QString());
  // Calls the display directly, without a handler around it. The message ends in ")", so no full
  // stop is added.
  editor::ShowException(dbe::EDBEngineError(0x2101));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].caption, "");
  EXPECT_EQ(boxes.shown[1].text,
            "An error occurred while attempting to initialize the Database Engine "
            "(error $2101)");
}

// An engine failure keeps its message word for word; what the status means, its cause and
// what to do go into the box's details. Other failures have none.
TEST_F(ExceptionDisplayTest, AnEngineFailureExplainsItselfInTheDetails) {
  editor::RunHandler([] { throw dbe::EDBEngineError(0x3E04, "/var/lib/x/DBE32.CFG: caf\xE9"); });
  editor::RunHandler([] { throw dbe::EDatabaseError("MEMSIZE entry was not found"); });
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text,
            "An error occurred while attempting to initialize the Database Engine "
            "(error $3E04)");
  // The details open with the status in hexadecimal and its name; the cause given with the
  // exception follows on a line of its own.
  EXPECT_TRUE(boxes.shown[0].details.starts_with("$3E04 STORE_READONLY: "))
      << boxes.shown[0].details;
  EXPECT_NE(boxes.shown[0].details.find("\nCause: /var/lib/x/DBE32.CFG: caf\uFFFD\n"),
            std::string::npos)
      << boxes.shown[0].details;  // a path's byte that is no UTF-8 shows as U+FFFD
  EXPECT_EQ(boxes.shown[1].details, "");
}

// EAbort ends a handler quietly: it is caught like the others but opens no box.
TEST_F(ExceptionDisplayTest, AbortShowsNothing) {
  editor::RunHandler([] { throw dbe::EAbort("Operation aborted"); });
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExceptionDisplayTest, NothingEscapesAHandler) {
  editor::RunHandler([] { throw std::runtime_error("bad thing"); });
  // A thrown value that is no exception object carries no message, so a fixed text is shown in its
  // place.
  editor::RunHandler([] { throw 42; });
  editor::RunHandler([] {});
  // Three handlers ran but only two threw; the one that returned normally adds no box.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "bad thing.");
  EXPECT_EQ(boxes.shown[1].text, "An unexpected error occurred.");
}

}  // namespace
