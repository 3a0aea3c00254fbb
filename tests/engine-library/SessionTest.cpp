// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A session, from a process's first start to its last stop, stores its changes together
// or not at all; readers meanwhile see the store as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

// 26 values, as a whole settings file moves them.
const std::vector<std::pair<const char *, const char *>> &sessionValues() {
  static const std::vector<std::pair<const char *, const char *>> values = [] {
    std::vector<std::pair<const char *, const char *>> all;
    for (const char *name :
         {"VERSION", "DEFAULT DRIVER", "LANGDRIVER", "LOCAL SHARE", "MAXBUFSIZE", "MAXFILEHANDLES",
          "MEMSIZE", "MINBUFSIZE", "SHAREDMEMLOCATION", "SHAREDMEMSIZE", "TRACE"})
      all.emplace_back("\\SYSTEM\\INIT\\", name);
    for (const char *name :
         {"SEPARATOR", "MODE", "FOURDIGITYEAR", "YEARBIASED", "LEADINGZEROM", "LEADINGZEROD"})
      all.emplace_back("\\SYSTEM\\FORMATS\\DATE\\", name);
    for (const char *name : {"TWELVEHOUR", "AMSTRING", "PMSTRING", "SECONDS", "MILSECONDS"})
      all.emplace_back("\\SYSTEM\\FORMATS\\TIME\\", name);
    for (const char *name :
         {"DECIMALSEPARATOR", "THOUSANDSEPARATOR", "DECIMALDIGITS", "LEADINGZERON"})
      all.emplace_back("\\SYSTEM\\FORMATS\\NUMBER\\", name);
    return all;
  }();
  return values;
}

class SessionTest : public EngineLibraryTest {
 protected:
  void SetUp() override { before_ = readAll(); }

  std::vector<std::string> readAll() {
    std::vector<std::string> values;
    for (const auto &[node, name] : sessionValues()) values.push_back(get(node, name));
    return values;
  }

  // Every value of one session made `prefix` followed by its number.
  static std::vector<std::string> written(const std::string &prefix) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < sessionValues().size(); ++i)
      values.push_back(prefix + std::to_string(i));
    return values;
  }

  // In a child: one session changing the first `count` values to `prefix`<n>, each value
  // through a start and stop of its own inside the session, as the callers do. Returns 0
  // on success, 10 + the low byte of the first failing status otherwise.
  int changeValues(const std::string &prefix, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto &[node, name] = sessionValues()[i];
      if (DBIResult status = set(node, name, prefix + std::to_string(i)))
        return 10 + (status & 0xff);
    }
    return 0;
  }

  // One session setting every value back to `values`.
  void writeBack(const std::vector<std::string> &values) {
    ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
    for (std::size_t i = 0; i < values.size(); ++i) {
      const auto &[node, name] = sessionValues()[i];
      ASSERT_EQ(DBIERR_NONE, set(node, name, values[i]));
    }
    ASSERT_EQ(DBIERR_NONE, engine.exit());
  }

  std::vector<std::string> before_;
};

TEST_F(SessionTest, SessionThatDoesNotEndWellStoresNothing) {
  const struct {
    const char *what;
    bool killed;  // else one change fails and the session still ends
  } cases[] = {{"killed after its 13th change", true}, {"a change of it failed", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Signal changed;
    ChildProcess session([&] {
      if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
      if (changeValues("K", 13) != 0) return 2;
      if (c.killed) {
        changed.raise();
        ::pause();
      }
      // A change of an entry that is a node fails; the session's later changes and its
      // end give that failure.
      hDBICur cursor = nullptr;
      CFGDesc record;
      if (openAt("\\SYSTEM\\", "INIT", cursor, record) != DBIERR_NONE) return 3;
      if (engine.modifyRecord(cursor, &record, 0) != DBIERR_NOT_A_VALUE) return 4;
      engine.closeCursor(&cursor);
      if (set("\\SYSTEM\\INIT\\", "MEMSIZE", "14") != DBIERR_NOT_A_VALUE) return 5;
      return engine.exit() == DBIERR_NOT_A_VALUE ? 0 : 6;
    });
    if (c.killed) {
      ASSERT_TRUE(changed.awaitRaised());
      session.kill(SIGKILL);
      EXPECT_EQ(-SIGKILL, session.wait());
    } else {
      EXPECT_EQ(0, session.wait());
    }
    EXPECT_EQ(before_, readAll());
    // The store takes the next session whole.
    ChildProcess next([&] {
      if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
      const int changed = changeValues("N", 26);
      return engine.exit() == DBIERR_NONE ? changed : 7;
    });
    EXPECT_EQ(0, next.wait());
    EXPECT_EQ(written("N"), readAll());
    ChildProcess undo([&] {
      engine.init(DBI_INTERFACE_VERSION, nullptr);
      for (std::size_t i = 0; i < before_.size(); ++i)
        if (set(sessionValues()[i].first, sessionValues()[i].second, before_[i])) return 1;
      return engine.exit() == DBIERR_NONE ? 0 : 2;
    });
    EXPECT_EQ(0, undo.wait());
  }
}

// Two sessions that read the same values and change them at once: the store ends with one
// of them whole, and a session that read values another changed since is refused whole,
// never mixed in and never overwriting unseen.
TEST_F(SessionTest, ConcurrentSessionsEndWithOneOfThemWhole) {
  constexpr int kRefused = 7;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Signal go;
    auto session = [&](const char *prefix) {
      return [&, prefix] {
        if (!go.awaitRaised()) return 1;
        if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 2;
        const int changed = changeValues(prefix, 26);
        const DBIResult end = engine.exit();
        if (end == DBIERR_STORE_CHANGED) return kRefused;
        return end == DBIERR_NONE ? changed : 3;
      };
    };
    ChildProcess first(session("A"));
    ChildProcess second(session("B"));
    go.raise();
    go.raise();
    const int firstEnd = first.wait();
    const int secondEnd = second.wait();
    EXPECT_TRUE(firstEnd == 0 || firstEnd == kRefused) << firstEnd;
    EXPECT_TRUE(secondEnd == 0 || secondEnd == kRefused) << secondEnd;
    EXPECT_TRUE(firstEnd == 0 || secondEnd == 0);
    const auto after = readAll();
    EXPECT_TRUE((firstEnd == 0 && after == written("A")) ||
                (secondEnd == 0 && after == written("B")))
        << after[0] << " " << after[25];
    writeBack(before_);
  }
}

TEST_F(SessionTest, ReaderDuringASessionSeesTheStoreAsItWas) {
  Signal changed;
  Signal end;
  ChildProcess session([&] {
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
    if (changeValues("S", 26) != 0) return 2;
    changed.raise();
    if (!end.awaitRaised()) return 3;
    return engine.exit() == DBIERR_NONE ? 0 : 4;
  });
  ASSERT_TRUE(changed.awaitRaised());
  // Read in a process of its own, which neither waits for the session nor sees it.
  ChildProcess reader([&] { return readAll() == before_ ? 0 : 1; });
  EXPECT_EQ(0, reader.wait());
  end.raise();
  EXPECT_EQ(0, session.wait());
  EXPECT_EQ(written("S"), readAll());
}

}  // namespace
