// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Exceptions.h"

namespace {

// Checks the text made for an engine status and the exception that carries it; the exception is
// compared with the message function's result, so the wording itself is pinned only in the first
// two tests.
TEST(EngineErrorMessage, NamesTheStatusInFourUpperCaseHexDigits) {
  const std::string prefix =
      "An error occurred while attempting to initialize the Database Engine (error $";
  // 0x0001 shows up lost zero padding, 0x2A06 lower-case digits.
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0x2108, "2108"}, {0x2A06, "2A06"}, {0x0001, "0001"}, {0xFFFF, "FFFF"}};
  for (const auto& [status, digits] : cases) {
    EXPECT_EQ(dbe::EngineErrorMessage(status), prefix + digits + ")");
  }
}

TEST(EngineErrorMessage, TheEngineErrorsOwnStatusHasNoTextsToShow) {
  EXPECT_EQ(dbe::EngineErrorMessage(0x2F01), "DBE error $2F01");
}

TEST(EDBEngineError, IsADatabaseErrorCarryingItsStatus) {
  const dbe::EDBEngineError error(0x2501);
  // Read through the base, so the class name must come from the object's dynamic type.
  const dbe::EDatabaseError& asDatabaseError = error;
  EXPECT_EQ(error.status(), 0x2501);
  EXPECT_EQ(asDatabaseError.message(), dbe::EngineErrorMessage(0x2501));
  EXPECT_EQ(dbe::ExceptionClassName(asDatabaseError), "EDBEngineError");
}

}  // namespace
