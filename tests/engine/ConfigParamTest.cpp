// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "ConfigAccess.h"
#include "Exceptions.h"
#include "ScriptedEngine.h"
#include "bcDBEinit.h"

using enginetest::Entry;
using enginetest::ScriptedEngine;
using ::testing::ElementsAre;

namespace {

// The read and write messages differ in spacing ("tofunction" against "to function") and are
// compared as whole strings, so the two constants cannot be merged or tidied.
const char* const kReadSemicolonMessage =
    "Invalid parameter passed tofunction.  There must be a semi-colon delimited sting passed";
const char* const kWriteSemicolonMessage =
    "Invalid parameter passed to function.  There must be a semi-colon delimited sting passed";

// What a call raised: its type, message and, for an engine error, its status.
struct Raised {
  // False means the call returned normally; the other fields then keep their defaults.
  bool any = false;
  bool engineError = false;
  std::string message;
  DBIResult status = 0;
};

// Handlers are tried in order, so the engine error, the one that carries a status, stands before
// the general database error. An exception of another type passes through to the test framework.
Raised RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const dbe::EDBEngineError& e) {
    return {true, true, e.message(), e.status()};
  } catch (const dbe::EDatabaseError& e) {
    return {true, false, e.message(), 0};
  }
  return {};
}

// Nothing runs until RaisedBy calls the result. The address is copied, so a temporary will do, but
// the engine is held by reference and must outlive the returned function.
std::function<void()> Reading(ScriptedEngine& engine, const std::string& address) {
  return [&engine, address] { dbe::GetConfigParam(engine, address); };
}

// The default value serves the tests in which the call fails whatever is written.
std::function<void()> Writing(ScriptedEngine& engine, const std::string& address,
                              const std::string& value = "v") {
  return [&engine, address, value] { dbe::SetConfigParam(engine, address, value); };
}

TEST(ConfigAddress, SplitsAtTheFirstSemicolon) {
  struct Case {
    std::string address, nodePath, entryName;
  };
  // Only the first semicolon divides: "\A\;B;C" opens "\A\" and looks for the entry "B;C". Either
  // side may be empty, so ";X" opens an empty path and "\A\;" looks for an entry with no name.
  const Case cases[] = {
      {"\\SYSTEM\\INIT\\;LANGDRIVER", "\\SYSTEM\\INIT\\", "LANGDRIVER"},
      {"\\DRIVERS\\TABLE\\INIT\\;NET DIR", "\\DRIVERS\\TABLE\\INIT\\", "NET DIR"},
      {";X", "", "X"},
      {"\\A\\;", "\\A\\", ""},
      {"\\A\\;B;C", "\\A\\", "B;C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ScriptedEngine reader;
    // The decoy comes first, so taking the first record without comparing names would return "no".
    reader.entries = {Entry("other", "no"), Entry(c.entryName, "found")};
    EXPECT_EQ(dbe::GetConfigParam(reader, c.address), "found");
    EXPECT_EQ(reader.openedPath, c.nodePath);

    ScriptedEngine writer;
    writer.entries = reader.entries;
    dbe::SetConfigParam(writer, c.address, "new");
    EXPECT_EQ(writer.openedPath, c.nodePath);
    ASSERT_EQ(writer.modified.size(), 1u);
    EXPECT_STREQ(writer.modified[0].szNodeName, c.entryName.c_str());
  }
}

TEST(ConfigAddress, WithoutSemicolonIsRefusedBeforeTheEngineStarts) {
  for (const std::string address : {"", "\\SYSTEM\\INIT\\LANGDRIVER", "LANGDRIVER"}) {
    SCOPED_TRACE(address);
    ScriptedEngine engine;
    const Raised read = RaisedBy(Reading(engine, address));
    EXPECT_FALSE(read.engineError);
    EXPECT_EQ(read.message, kReadSemicolonMessage);
    const Raised written = RaisedBy(Writing(engine, address));
    EXPECT_FALSE(written.engineError);
    EXPECT_EQ(written.message, kWriteSemicolonMessage);
    // Checked after both the read and the write: the address is parsed before DbiInit, so a bad
    // one leaves no engine to stop.
    EXPECT_TRUE(engine.calls.empty());
  }
}

TEST(GetConfigParam, WalksTheWholeNodeReadOnlyAndTakesTheLastMatch) {
  ScriptedEngine engine;
  // Four records take five fetches, the fifth meeting the end of the node. The walk goes on past
  // the match at the second record, which is why "second" wins over "first".
  engine.entries = {Entry("A", "1"), Entry("LANGDRIVER", "first"), Entry("B", "2"),
                    Entry("LANGDRIVER", "second")};
  EXPECT_EQ(dbe::GetConfigParam(engine, "\\SYSTEM\\INIT\\;LANGDRIVER"), "second");
  const std::string fetch = "DbiGetNextRecord(cursor lock=0 props=null)";
  // The full call texts pin the arguments too: open=1 here for reading, where the write test below
  // expects open=0.
  EXPECT_THAT(engine.calls,
              ElementsAre("DbiInit(env=null)",
                          "DbiOpenCfgInfoList(cfg=null open=1 config=0 path=\\SYSTEM\\INIT\\)",
                          "DbiSetToBegin(cursor)", fetch, fetch, fetch, fetch, fetch,
                          "DbiCloseCursor(cursor)", "DbiExit"));
}

TEST(SetConfigParam, StopsAtTheFirstMatchWithoutPositioning) {
  ScriptedEngine engine;
  // The match is the second record, so two fetches are followed at once by the change, and the
  // later duplicate is left alone. With duplicates, then, a write goes to the first and a read
  // answers from the last.
  engine.entries = {Entry("A", "1"), Entry("LANGDRIVER", "first"), Entry("LANGDRIVER", "second"),
                    Entry("B", "2")};
  dbe::SetConfigParam(engine, "\\SYSTEM\\INIT\\;LANGDRIVER", "LATINTB0");
  const std::string fetch = "DbiGetNextRecord(cursor lock=0 props=null)";
  EXPECT_THAT(engine.calls,
              ElementsAre("DbiInit(env=null)",
                          "DbiOpenCfgInfoList(cfg=null open=0 config=0 path=\\SYSTEM\\INIT\\)",
                          fetch, fetch, "DbiModifyRecord(cursor freeLock=0)",
                          "DbiCloseCursor(cursor)", "DbiExit"));
}

TEST(SetConfigParam, ChangesOnlyTheValueTextOfTheFetchedRecord) {
  ScriptedEngine engine;
  engine.entries = {Entry("MAXFILEHANDLES", "48")};
  dbe::SetConfigParam(engine, "\\SYSTEM\\INIT\\;MAXFILEHANDLES", "100");

  CFGDesc expected = engine.entries[0];
  // Four bytes are the three digits and their terminating NUL.
  std::memcpy(expected.szValue, "100", 4);
  ASSERT_EQ(engine.modified.size(), 1u);
  // Comparing the whole record byte by byte catches a write that builds a fresh record, or touches
  // another field, instead of sending back the one it fetched.
  EXPECT_EQ(std::memcmp(&engine.modified[0], &expected, sizeof expected), 0);
}

TEST(ConfigParam, EntryNamesMatchExactly) {
  struct Case {
    const char* storedName;
    const char* address;
  };
  // Each stored name is near the address but not equal to it: other case, a trailing space, a mere
  // prefix, and an empty name where no unnamed entry exists.
  const Case cases[] = {
      {"langdriver", "\\SYSTEM\\INIT\\;LANGDRIVER"},  // letter case counts
      {"LANGDRIVER", "\\SYSTEM\\INIT\\;LANGDRIVER "},
      {"LANGDRIVER", "\\SYSTEM\\INIT\\;LANG"},
      {"X", "\\SYSTEM\\INIT\\;"},  // empty entry name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ScriptedEngine engine;
    engine.entries = {Entry(c.storedName, "value")};
    // A missing entry reads as empty text without an error; only the write below raises one.
    EXPECT_EQ(dbe::GetConfigParam(engine, c.address), "");

    const Raised written = RaisedBy(Writing(engine, c.address));
    EXPECT_FALSE(written.engineError);
    EXPECT_EQ(written.message,
              std::string(c.address) + " entry was not found in configuration file");
    EXPECT_TRUE(engine.modified.empty());
    // The list of names holds the read's calls followed by the write's, so its last two show that
    // the failed write still closed its cursor and stopped the engine.
    EXPECT_THAT(std::vector<std::string>(engine.names.end() - 2, engine.names.end()),
                ElementsAre("DbiCloseCursor", "DbiExit"));
  }
}

TEST(ConfigParam, AnEntryWithAnEmptyNameMatchesAnAddressEndingInSemicolon) {
  ScriptedEngine engine;
  // Unlike the empty-name case above, an unnamed record is present here, so the empty name finds
  // it and passes over "X".
  engine.entries = {Entry("X", "x"), Entry("", "unnamed")};
  EXPECT_EQ(dbe::GetConfigParam(engine, "\\N\\;"), "unnamed");
  dbe::SetConfigParam(engine, "\\N\\;", "changed");
  ASSERT_EQ(engine.modified.size(), 1u);
  EXPECT_STREQ(engine.modified[0].szValue, "changed");
}

TEST(ConfigParam, NameAndValueFieldsAreReadOnlyWithinTheirBounds) {
  // A name filling all 32 bytes and a value filling all 128, neither NUL-terminated.
  const std::string longName(32, 'N');
  const std::string fullValue(128, 'v');
  // The fields are filled with memcpy because full ones have no room for a NUL; a reader that
  // looked for one would run past the field.
  CFGDesc record = Entry("", "");
  std::memcpy(record.szNodeName, longName.data(), 32);
  std::memcpy(record.szValue, fullValue.data(), 128);

  ScriptedEngine engine;
  engine.entries = {record};
  EXPECT_EQ(dbe::GetConfigParam(engine, "\\N\\;" + longName), fullValue);
  // The stored name ends at its 32nd byte, so a name of 33 characters cannot match it.
  EXPECT_EQ(dbe::GetConfigParam(engine, "\\N\\;" + longName + "X"), "");
}

TEST(ConfigParam, BytesAboveAsciiPassUnchanged) {
  ScriptedEngine engine;
  // None of these texts is valid UTF-8, so a conversion on the way would show. A hex escape runs
  // on through any following hex digit; the letters after these are not hex digits, which matters
  // when changing the text.
  engine.entries = {Entry("\xC4NDERN", "D\xE9j\xE0 \xFF")};
  EXPECT_EQ(dbe::GetConfigParam(engine, "\\N\\;\xC4NDERN"), "D\xE9j\xE0 \xFF");
  dbe::SetConfigParam(engine, "\\N\\;\xC4NDERN", "\xFC\xDF\x80");
  ASSERT_EQ(engine.modified.size(), 1u);
  EXPECT_STREQ(engine.modified[0].szValue, "\xFC\xDF\x80");
}

TEST(ConfigParam, OverlongNodePathOrValueIsRefusedBeforeTheEngineStarts) {
  // One backslash, 253 letters and one backslash make 255 characters, the longest path accepted;
  // the added "Q" makes 256.
  const std::string path255 = "\\" + std::string(253, 'P') + "\\";
  const std::string path256 = path255 + "Q";
  const std::string address256 = path256 + ";E";
  {
    ScriptedEngine engine;
    const Raised read = RaisedBy(Reading(engine, address256));
    const Raised written = RaisedBy(Writing(engine, address256));
    EXPECT_FALSE(read.engineError);
    // The message quotes the whole address, entry name included, although only the path part is
    // measured.
    EXPECT_EQ(read.message,
              "The configuration node path of '" + address256 + "' is longer than 255 characters");
    EXPECT_EQ(written.message, read.message);
    // The value field has 128 bytes and a written value needs one for its NUL, so 127 characters
    // is the limit. Reading has no such limit: a full field of 128 is returned above.
    const Raised value = RaisedBy(Writing(engine, "\\N\\;E", std::string(128, 'v')));
    EXPECT_FALSE(value.engineError);
    EXPECT_EQ(value.message, "The value for '\\N\\;E' is longer than 127 characters");
    EXPECT_TRUE(engine.calls.empty());
  }
  {
    ScriptedEngine engine;  // the longest that fit go through whole
    engine.entries = {Entry("E", "old")};
    dbe::SetConfigParam(engine, path255 + ";E", std::string(127, 'v'));
    EXPECT_EQ(engine.openedPath, path255);
    ASSERT_EQ(engine.modified.size(), 1u);
    EXPECT_EQ(std::string(engine.modified[0].szValue), std::string(127, 'v'));
  }
}

// The failure paths of both operations: which status the caller gets, and which engine
// calls were made on the way out.
TEST(ConfigParam, FailuresAndCleanUp) {
  enum Op { Get, Set };
  struct Case {
    const char* what;
    Op op;
    // Runs after the two default entries are in place, so a script can also shorten the list.
    std::function<void(ScriptedEngine&)> script;
    DBIResult status;  // 0: the not-found EDatabaseError
    std::vector<std::string> calls;
  };
  // Short names for the calls keep each expected sequence on one line.
  const std::string I = "DbiInit", O = "DbiOpenCfgInfoList", B = "DbiSetToBegin",
                    F = "DbiGetNextRecord", M = "DbiModifyRecord", C = "DbiCloseCursor",
                    X = "DbiExit";
  // The sequences follow a few rules. A failed start is followed by no other call. After a good
  // start the cursor is closed if it was opened, then the engine is stopped, except that a failed
  // close skips the stop. When clean-up fails too, its status replaces the earlier failure. With
  // the default entries, an undisturbed read fetches three times (two records and the end) and a
  // write twice.
  const Case cases[] = {
      {"start fails: engine not stopped", Get, [](auto& e) { e.initStatus = 0x2108; }, 0x2108, {I}},
      {"start fails, writing", Set, [](auto& e) { e.initStatus = 0x2A06; }, 0x2A06, {I}},
      {"open fails: no cursor to close",
       Get,
       [](auto& e) { e.openStatus = 0x3E06; },
       0x3E06,
       {I, O, X}},
      {"positioning fails",
       Get,
       [](auto& e) { e.setToBeginStatus = 0x3E07; },
       0x3E07,
       {I, O, B, C, X}},
      {"fetch fails reading",
       Get,
       [](auto& e) { e.failFetchAt = 1; },
       0x3E02,
       {I, O, B, F, F, C, X}},
      {"fetch fails writing", Set, [](auto& e) { e.failFetchAt = 0; }, 0x3E02, {I, O, F, C, X}},
      {"replace fails",
       Set,
       [](auto& e) { e.modifyStatus = 0x3E04; },
       0x3E04,
       {I, O, F, F, M, C, X}},
      {"not found", Set, [](auto& e) { e.entries.resize(1); }, 0, {I, O, F, F, C, X}},
      {"close fails: engine left started",
       Get,
       [](auto& e) { e.closeStatus = 0x3E07; },
       0x3E07,
       {I, O, B, F, F, F, C}},
      {"close failure replaces a fetch failure",
       Get,
       [](auto& e) {
         // Fetches are counted from 0, so the first one fails with 0x3E02; the caller still gets
         // the close status, 0x3E07, and DbiExit is not called.
         e.failFetchAt = 0;
         e.closeStatus = 0x3E07;
       },
       0x3E07,
       {I, O, B, F, C}},
      {"close failure replaces not found",
       Set,
       [](auto& e) {
         // Only "A" is left, so the write would end as not found; the failed close turns that into
         // an engine error.
         e.entries.resize(1);
         e.closeStatus = 0x3E07;
       },
       0x3E07,
       {I, O, F, F, C}},
      {"stop fails reading",
       Get,
       [](auto& e) { e.exitStatus = 0x3E08; },
       0x3E08,
       {I, O, B, F, F, F, C, X}},
      {"stop failure replaces a replace failure",
       Set,
       [](auto& e) {
         // Here the close succeeds, so the stop is reached and its 0x3E08 hides the 0x3E04 of the
         // change.
         e.modifyStatus = 0x3E04;
         e.exitStatus = 0x3E08;
       },
       0x3E08,
       {I, O, F, F, M, C, X}},
      {"stop failure replaces an open failure",
       Set,
       [](auto& e) {
         // No cursor was opened, so DbiExit follows the open directly.
         e.openStatus = 0x3E06;
         e.exitStatus = 0x3E08;
       },
       0x3E08,
       {I, O, X}},
  };
  const std::string address = "\\SYSTEM\\INIT\\;LANGDRIVER";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedEngine engine;
    engine.entries = {Entry("A", "1"), Entry("LANGDRIVER", "x")};
    c.script(engine);
    const Raised raised =
        RaisedBy(c.op == Get ? Reading(engine, address) : Writing(engine, address));
    ASSERT_TRUE(raised.any);
    if (c.status == 0) {
      EXPECT_FALSE(raised.engineError);
      EXPECT_EQ(raised.message, address + " entry was not found in configuration file");
    } else {
      EXPECT_TRUE(raised.engineError);
      EXPECT_EQ(raised.status, c.status);
    }
    // The whole list is compared, so a clean-up call that is extra, missing or out of order fails
    // the case.
    EXPECT_EQ(engine.names, c.calls);
  }
}

TEST(ConfigParam, EmptyValuesReadAsEmptyText) {
  ScriptedEngine engine;
  engine.entries = {Entry("EMPTY", "")};
  // The same result as for a missing entry, so a caller of the read cannot tell the two apart.
  EXPECT_EQ(dbe::GetConfigParam(engine, "\\N\\;EMPTY"), "");
}

TEST(EngineConfigAccess, ForwardsToTheConfigurationOperations) {
  ScriptedEngine engine;
  engine.entries = {Entry("LANGDRIVER", "LATINUS0")};
  dbe::EngineConfigAccess access(engine);
  EXPECT_EQ(access.get("\\SYSTEM\\INIT\\;LANGDRIVER"), "LATINUS0");
  access.set("\\SYSTEM\\INIT\\;LANGDRIVER", "LATINTB0");
  ASSERT_EQ(engine.modified.size(), 1u);
  EXPECT_STREQ(engine.modified[0].szValue, "LATINTB0");
  // An error raised by the operation reaches the caller of the access object with its message
  // unchanged.
  EXPECT_EQ(RaisedBy([&] { access.set("nosemicolon", "x"); }).message, kWriteSemicolonMessage);
}

}  // namespace
