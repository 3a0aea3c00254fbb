// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The command's engine session: only Commit() reaches the engine's last stop; every other
// way out of a started session ends the process without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "EngineSession.h"

namespace {

constexpr int kFailureStatus = 1;
constexpr int kStoppedStatus = 42;  // the exit status of a process whose engine was stopped

// An engine that starts with a given status and counts its stops; in a child process its
// stop ends the process with kStoppedStatus, so the exit status tells whether the last
// stop, the one that stores, was reached.
class CountingEngine : public dbe::Engine {
 public:
  explicit CountingEngine(DBIResult startStatus = DBIERR_NONE, bool stopEndsProcess = false)
      : startStatus_(startStatus), stopEndsProcess_(stopEndsProcess) {}
  DBIResult DbiInit(pDBIEnv) override { return startStatus_; }
  DBIResult DbiExit() override {
    if (stopEndsProcess_) std::_Exit(kStoppedStatus);
    ++stops;
    return stopStatus;
  }
  DBIResult DbiOpenCfgInfoList(hDBICfg, int32_t, int32_t, const char*, hDBICur*) override {
    return DBIERR_NONE;
  }
  DBIResult DbiSetToBegin(hDBICur) override { return DBIERR_NONE; }
  DBIResult DbiGetNextRecord(hDBICur, int32_t, void*, void*) override { return DBIERR_EOF; }
  DBIResult DbiModifyRecord(hDBICur, void*, int32_t) override { return DBIERR_NONE; }
  DBIResult DbiCloseCursor(hDBICur*) override { return DBIERR_NONE; }

  int stops = 0;
  DBIResult stopStatus = DBIERR_NONE;

 private:
  DBIResult startStatus_;
  bool stopEndsProcess_;
};

TEST(EngineSession, CommitIsTheOneLastStopAndGivesItsStatus) {
  CountingEngine engine;
  engine.stopStatus = DBIERR_STORE_BUSY;
  {
    cli::EngineSession session(engine, kFailureStatus);
    ASSERT_EQ(session.startStatus(), DBIERR_NONE);
    EXPECT_EQ(session.Commit(), DBIERR_STORE_BUSY);
    EXPECT_EQ(session.Commit(), DBIERR_NONE);  // nothing left to stop
  }
  EXPECT_EQ(engine.stops, 1);
}

TEST(EngineSession, AnEngineThatDidNotStartIsNeverStoppedAndEndsQuietly) {
  CountingEngine engine(DBIERR_STORE_NO_REGISTRY);
  {
    cli::EngineSession session(engine, kFailureStatus);
    EXPECT_EQ(session.startStatus(), DBIERR_STORE_NO_REGISTRY);
  }
  EXPECT_EQ(engine.stops, 0);
}

// Each way out of a started session but Commit(): the process ends with the failure
// status, what was printed before is kept, and the last stop is never reached.
TEST(EngineSessionDeathTest, EveryOtherWayOutEndsTheProcessWithoutTheLastStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto abandoned = [] {
    CountingEngine engine(DBIERR_NONE, true);
    cli::EngineSession session(engine, kFailureStatus);
    std::fputs("printed before", stderr);  // buffered: left to the session to flush
    session.Abandon();
  };
  EXPECT_EXIT(abandoned(), testing::ExitedWithCode(kFailureStatus), "printed before");

  const auto returnedEarly = []() -> int {
    CountingEngine engine(DBIERR_NONE, true);
    cli::EngineSession session(engine, kFailureStatus);
    return 0;  // a failure's return that forgot the session
  };
  EXPECT_EXIT(returnedEarly(), testing::ExitedWithCode(kFailureStatus), "");

  const auto thrownThrough = [] {
    CountingEngine engine(DBIERR_NONE, true);
    try {
      cli::EngineSession session(engine, kFailureStatus);
      throw std::runtime_error("failed part-way");
    } catch (const std::runtime_error&) {
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(thrownThrough(), testing::ExitedWithCode(kFailureStatus), "");

  // and the engine's stop really ends such a child with its own status
  const auto committed = [] {
    CountingEngine engine(DBIERR_NONE, true);
    cli::EngineSession session(engine, kFailureStatus);
    session.Commit();
  };
  EXPECT_EXIT(committed(), testing::ExitedWithCode(kStoppedStatus), "");
}

}  // namespace
