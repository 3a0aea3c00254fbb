// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>

#include "Exceptions.h"
#include "MessageBoxes.h"
#include "ScriptedEngine.h"
#include "bcDBEinit.h"

using enginetest::ScriptedEngine;

namespace {

// Checks the two ways of probing the engine: CheckDBE, which reports a failure through message
// boxes, and DBEAvailable, which answers with a bool. Both run against a scripted engine given the
// same start and stop statuses, and both must make the same calls on it. The message boxes used
// here only store what they are told to show, so a test can count the messages and compare their
// text.
class RecordingMessageBoxes : public platform::MessageBoxes {
 public:
  struct Shown {
    std::string caption, text;  // UTF-8
  };
  std::vector<Shown> shown;
  void showError(const std::string& caption, const std::string& text) override {
    shown.push_back({caption, text});
  }
};

TEST(EngineChecks, StartAndStopTheEngineAndReportAFailureOnce) {
  struct Case {
    DBIResult initStatus, exitStatus;
    const char* shownText;  // nullptr: nothing shown
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, 0, nullptr, {"DbiInit(env=null)", "DbiExit"}},
      {0x2108,
       0,
       "An error occurred while attempting to initialize the Database Engine (error $2108)",
       {"DbiInit(env=null)"}},
      {0,
       0x3E08,
       "An error occurred while attempting to initialize the Database Engine (error $3E08)",
       {"DbiInit(env=null)", "DbiExit"}},
  };
  for (const Case& c : cases) {
    // At most one status is nonzero in a case, so the sum is the failing one: 0x2108 shows in the
    // trace as 8456.
    SCOPED_TRACE(c.initStatus + c.exitStatus);
    ScriptedEngine checked;
    checked.initStatus = c.initStatus;
    checked.exitStatus = c.exitStatus;
    RecordingMessageBoxes messages;
    dbe::CheckDBE(checked, messages);
    EXPECT_EQ(checked.calls, c.calls);
    if (c.shownText) {
      // ASSERT leaves the test on a mismatch, so shown[0] is not read from an empty list.
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_TRUE(messages.shown[0].caption.empty());
      EXPECT_EQ(messages.shown[0].text, c.shownText);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }

    // A fresh engine keeps the calls made by CheckDBE out of the list compared below.
    ScriptedEngine silent;
    silent.initStatus = c.initStatus;
    silent.exitStatus = c.exitStatus;
    EXPECT_EQ(dbe::DBEAvailable(silent), c.shownText == nullptr);
    EXPECT_EQ(silent.calls, c.calls);
  }
}

// An engine whose start raises something other than an engine status.
class ThrowingEngine : public ScriptedEngine {
 public:
  DBIResult DbiInit(pDBIEnv) override { throw dbe::EDatabaseError("not an engine status"); }
};

TEST(EngineChecks, OtherExceptionsPassToTheCaller) {
  ThrowingEngine engine;
  RecordingMessageBoxes messages;
  EXPECT_THROW(dbe::CheckDBE(engine, messages), dbe::EDatabaseError);
  EXPECT_THROW(dbe::DBEAvailable(engine), dbe::EDatabaseError);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
