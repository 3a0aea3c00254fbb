// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Several processes sharing one store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

constexpr const char *kTime = "\\SYSTEM\\FORMATS\\TIME\\";

class ProcessesTest : public EngineLibraryTest {
 protected:
  // Forked children must not share a store connection with the parent: every test
  // starts its children while the engine is stopped here.
  void SetUp() override { ASSERT_FALSE(list(kTime).empty()); }
};

TEST_F(ProcessesTest, ValueWrittenInOneProcessIsReadInAnother) {
  Signal go;
  ChildProcess writer([&] {
    if (!go.awaitRaised()) return 1;
    return set(kTime, "AMSTRING", "vormittags") == DBIERR_NONE ? 0 : 2;
  });
  // This process has the store open while the other one changes it.
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  EXPECT_EQ("AM", get(kTime, "AMSTRING"));
  go.raise();
  EXPECT_EQ(0, writer.wait());
  EXPECT_EQ("vormittags", get(kTime, "AMSTRING"));
  EXPECT_EQ(DBIERR_NONE, engine.exit());

  ASSERT_EQ(DBIERR_NONE, set(kTime, "PMSTRING", "nachmittags"));
  ChildProcess reader([&] {
    return get(kTime, "PMSTRING") == "nachmittags" && get(kTime, "AMSTRING") == "vormittags" ? 0
                                                                                             : 1;
  });
  EXPECT_EQ(0, reader.wait());
}

TEST_F(ProcessesTest, TwoWritersAtOnceLoseNothing) {
  constexpr int kWrites = 100;
  // Each writer starts and stops the engine for every value, as the program does, and
  // checks that its own last value is there each time.
  auto writer = [&](const char *name, const char *prefix) {
    return [=, this] {
      for (int i = 0; i < kWrites; ++i) {
        const std::string value = prefix + std::to_string(i);
        if (set(kTime, name, value) != DBIERR_NONE) return 1;
        if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 2;
        hDBICur cursor = nullptr;
        CFGDesc record;
        const bool kept =
            openAt(kTime, name, cursor, record) == DBIERR_NONE && value == record.szValue;
        engine.closeCursor(&cursor);
        engine.exit();
        if (!kept) return 3;
      }
      return 0;
    };
  };
  ChildProcess first(writer("AMSTRING", "A"));
  ChildProcess second(writer("PMSTRING", "B"));
  EXPECT_EQ(0, first.wait());
  EXPECT_EQ(0, second.wait());
  EXPECT_EQ("A" + std::to_string(kWrites - 1), get(kTime, "AMSTRING"));
  EXPECT_EQ("B" + std::to_string(kWrites - 1), get(kTime, "PMSTRING"));
  EXPECT_EQ("TRUE", get(kTime, "SECONDS"));
}

using FirstStartTest = EngineLibraryTest;

TEST_F(FirstStartTest, ProcessesStartingTogetherShareOneStoreAndKeepTheirChanges) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(storeFile);
    Signal go;
    // Each starts the engine on the missing store and changes a value of its own.
    auto starter = [&](const char *name) {
      return [&go, name, this] {
        if (!go.awaitRaised()) return 1;
        return set(kTime, name, "mine") == DBIERR_NONE ? 0 : 2;
      };
    };
    ChildProcess first(starter("AMSTRING"));
    ChildProcess second(starter("PMSTRING"));
    go.raise();
    go.raise();
    EXPECT_EQ(0, first.wait());
    EXPECT_EQ(0, second.wait());
    EXPECT_EQ("mine", get(kTime, "AMSTRING"));
    EXPECT_EQ("mine", get(kTime, "PMSTRING"));
    EXPECT_EQ(1u, storeFolderFiles(storeFolder).size());
  }
}

}  // namespace
