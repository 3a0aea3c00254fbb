// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The start-up's branches: which boxes the user sees and whether the window runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <new>
#include <stdexcept>

#include "Engine.h"
#include "Exceptions.h"
#include "MessageBoxes.h"
#include "Registry.h"
#include "Startup.h"

namespace {

// An engine whose starts and stops answer from a script; cursor calls are never made.
class ScriptedEngine : public dbe::Engine {
 public:
  // One result for each call, used from the front; once a script runs out, further calls succeed.
  std::deque<DBIResult> initResults, exitResults;
  bool throwOnInit = false;
  // running counts successful starts less successful stops, so a failed stop leaves it one too
  // high. inits counts attempts, including those that fail or throw.
  int running = 0, inits = 0;

  DBIResult DbiInit(pDBIEnv env) override {
    EXPECT_EQ(env, nullptr);
    ++inits;
    if (throwOnInit) throw std::bad_alloc();
    const DBIResult r = next(initResults);
    if (r == 0) ++running;
    return r;
  }
  DBIResult DbiExit() override {
    // A stop that reports an error leaves the engine counted as running, which the check on the
    // window's start has to allow for.
    const DBIResult r = next(exitResults);
    if (r == 0) --running;
    return r;
  }
  DBIResult DbiOpenCfgInfoList(hDBICfg, int32_t, int32_t, const char*, hDBICur*) override {
    return fail();
  }
  DBIResult DbiSetToBegin(hDBICur) override { return fail(); }
  DBIResult DbiGetNextRecord(hDBICur, int32_t, void*, void*) override { return fail(); }
  DBIResult DbiModifyRecord(hDBICur, void*, int32_t) override { return fail(); }
  DBIResult DbiCloseCursor(hDBICur*) override { return fail(); }

 private:
  static DBIResult next(std::deque<DBIResult>& script) {
    if (script.empty()) return 0;
    const DBIResult r = script.front();
    script.pop_front();
    return r;
  }
  // Records a failure at once and also returns a nonzero status, so the calling code sees an error
  // and is not led on to use a cursor that was never opened.
  static DBIResult fail() {
    ADD_FAILURE() << "the start-up touches no cursor";
    return 1;
  }
};

struct Box {
  std::string caption, text;  // UTF-8
};

class RecordingBoxes : public platform::MessageBoxes {
 public:
  std::vector<Box> shown;
  void showError(const std::string& caption, const std::string& text) override {
    shown.push_back({caption, text});
  }
};

const std::string kNotFound =
    "An error occurred while attempting to initialize the Database Engine (error $2108)";

// One row of the table: the engine's scripted answers and what the user must get from them. The
// first entry of inits belongs to the first check, the second to the second.
struct Branch {
  const char* name;
  std::deque<DBIResult> inits, exits;
  std::vector<std::string> boxes;  // texts, each with the default caption
  bool windowRuns;
};

// GoogleTest finds this overload through the namespace of Branch and prints the row's name in
// failure messages instead of the struct's raw bytes.
void PrintTo(const Branch& branch, std::ostream* os) { *os << branch.name; }

class StartupBranches : public ::testing::TestWithParam<Branch> {};

// A failed first check shows a box but does not stop the start-up; the second check decides,
// without a box, whether the window runs. In SecondOnlyFails the user gets neither box nor window,
// and the exit code is still 0.
TEST_P(StartupBranches, ShowsTheFirstCheckOnlyAndRunsTheWindowOnTheSecond) {
  const Branch& b = GetParam();
  ScriptedEngine engine;
  engine.initResults = b.inits;
  engine.exitResults = b.exits;
  RecordingBoxes boxes;
  bool ran = false;
  // Starts at -1, a value the count does not take in these rows, so it cannot pass for a stopped
  // engine if the window never ran.
  int runningWhenWindowStarts = -1;

  const int code = app::RunStartup(engine, boxes, "ravelstone", [&] {
    ran = true;
    runningWhenWindowStarts = engine.running;
  });

  EXPECT_EQ(code, 0);
  EXPECT_EQ(ran, b.windowRuns);
  // Rows with a failing stop are left out of the next check. In StopFailsInFirst the count goes 1,
  // stays 1 after the failed stop, rises to 2 and falls to 1, so it is not 0 when the window
  // starts.
  const bool everyStopSucceeds =
      std::all_of(b.exits.begin(), b.exits.end(), [](DBIResult r) { return r == 0; });
  if (ran && everyStopSucceeds) {
    EXPECT_EQ(runningWhenWindowStarts, 0) << "the engine is stopped before the window exists";
  }
  // The sizes must match before the loop, which indexes both lists by the expected count.
  ASSERT_EQ(boxes.shown.size(), b.boxes.size());
  for (std::size_t i = 0; i < b.boxes.size(); ++i) {
    EXPECT_EQ(boxes.shown[i].caption, "") << "the check's box has no caption of its own";
    EXPECT_EQ(boxes.shown[i].text, b.boxes[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupBranches,
    ::testing::Values(
        Branch{"BothSucceed", {0, 0}, {0, 0}, {}, true},
        Branch{"BothFail", {0x2108, 0x2108}, {}, {kNotFound}, false},
        Branch{"FirstOnlyFails", {0x2108, 0}, {}, {kNotFound}, true},
        Branch{"SecondOnlyFails", {0, 0x2108}, {0}, {}, false},
        Branch{"StopFailsInFirst",
               {0, 0},
               {0x2501, 0},
               {"An error occurred while attempting to initialize the Database Engine (error "
                "$2501)"},
               true},
        Branch{"StopFailsInSecond", {0, 0}, {0, 0x2501}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, AnUnexpectedExceptionIsReportedAsAnApplicationErrorWithExitCodeOne) {
  ScriptedEngine engine;
  // The engine throws std::bad_alloc in place of returning a status, so this takes the path for
  // exceptions and not the one for a failed check: another caption, and exit code 1 where a failed
  // check gives 0.
  engine.throwOnInit = true;
  RecordingBoxes boxes;
  bool ran = false;

  const int code = app::RunStartup(engine, boxes, "ravelstone", [&] { ran = true; });

  EXPECT_EQ(code, 1);
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Application Error");
  // Only the fixed pieces of the text are matched; the class name and whatever follows "at" are
  // left open here and pinned by the tests below.
  EXPECT_TRUE(boxes.shown[0].text.starts_with("Exception ")) << boxes.shown[0].text;
  EXPECT_NE(boxes.shown[0].text.find(" in module ravelstone at "), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_EQ(engine.inits, 1) << "the second check never runs";
}

TEST(Startup, TheReportNamesOurClassAndEndsItsMessageWithAFullStop) {
  // The exception's message has no full stop of its own; the report adds it.
  const QString text = app::UnexpectedExceptionText(dbe::EDatabaseError("Disk full"), "ravelstone");
  EXPECT_EQ(text, "Exception EDatabaseError in module ravelstone at 00000000.\nDisk full.");
}

// Classes from outside the system are named as a reader knows them, not in the
// compiler's encoding.
TEST(Startup, TheReportNamesOtherClassesReadably) {
  // The first row expects the class name twice: once as the readable type, once because what() of
  // std::bad_alloc returns that same text in libstdc++. Another standard library may word it
  // differently.
  const struct {
    QString text;
    const char* expected;
  } cases[] = {
      {app::UnexpectedExceptionText(std::bad_alloc(), "ravelstone"),
       "Exception std::bad_alloc in module ravelstone at 00000000.\nstd::bad_alloc."},
      {app::UnexpectedExceptionText(std::out_of_range("vector"), "ravelstone"),
       "Exception std::out_of_range in module ravelstone at 00000000.\nvector."},
      {app::UnexpectedExceptionText(platform::RegistryFormatError("machine.reg:3: bad"), "x"),
       "Exception platform::RegistryFormatError in module x at 00000000.\nmachine.reg:3: bad."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, QString::fromLatin1(c.expected));
}

}  // namespace
