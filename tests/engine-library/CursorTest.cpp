// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Opening nodes, walking their entries and replacing values through a cursor.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "EngineLibraryFixture.h"

namespace {

// Every test starts with a session of the engine already open. The helpers return the engine's
// status instead of checking it, so the tests can use them for calls that must fail too.
class CursorTest : public EngineLibraryTest {
 protected:
  // A fatal failure in SetUp keeps the test body from running without a session.
  void SetUp() override { ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr)); }

  // Opens for writing unless told otherwise, so a test that needs a read-only cursor has to ask
  // for it.
  DBIResult open(const char *path, hDBICur &cursor, int32_t mode = DBI_OPEN_READWRITE) {
    return engine.openCfgInfoList(nullptr, mode, DBI_CFG_PERSISTENT, path, &cursor);
  }
  DBIResult next(hDBICur cursor, CFGDesc &record) {
    return engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr);
  }

  // A node that holds values, five of them, which makes it fit for walking and for changing
  // entries.
  static constexpr const char *kTime = "\\SYSTEM\\FORMATS\\TIME\\";
};

TEST_F(CursorTest, NodePathForms) {
  const struct {
    const char *path;
    DBIResult status;
  } cases[] = {
      {"\\SYSTEM\\INIT\\", DBIERR_NONE},
      {"\\SYSTEM\\INIT", DBIERR_NONE},    // trailing "\" optional
      {"\\system\\Init\\", DBIERR_NONE},  // letter case ignored
      {"\\DRIVERS\\TABLE\\TABLE CREATE\\", DBIERR_NONE},
      {"\\", DBIERR_NONE},  // the root
      {"", DBIERR_NODE_NOT_FOUND},
      {"SYSTEM\\INIT\\", DBIERR_NODE_NOT_FOUND},      // no leading "\"
      {"\\SYSTEM\\\\INIT\\", DBIERR_NODE_NOT_FOUND},  // empty level
      {"\\\\", DBIERR_NODE_NOT_FOUND},
      {"\\SYSTEM\\NOPE\\", DBIERR_NODE_NOT_FOUND},
      {"\\SYSTEM\\INIT\\LANGDRIVER\\", DBIERR_NODE_NOT_FOUND},  // a value, not a node
      {"\\SYSTEM\\INIT\\;LANGDRIVER", DBIERR_NODE_NOT_FOUND},
      {"\\SYST\xC9M\\", DBIERR_NODE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    hDBICur cursor = nullptr;
    EXPECT_EQ(c.status, open(c.path, cursor)) << c.path;
    // The handle is set on success alone; a refused open leaves the null it was given.
    EXPECT_EQ(c.status == DBIERR_NONE, cursor != nullptr) << c.path;
    if (cursor) {
      EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
    }
  }
  // Case-folded paths reach the same entries.
  EXPECT_EQ(list("\\SYSTEM\\INIT\\"), list("\\system\\init"));
}

TEST_F(CursorTest, PathMustEndWithinItsBuffer) {
  hDBICur cursor = nullptr;
  // One backslash and 254 letters make 255 characters, and the NUL fills the last of the 256
  // bytes. The path is well formed and fails only because no such node exists.
  std::string longest = "\\" + std::string(DBI_MAX_PATH_SIZE - 2, 'A');  // 255 characters
  EXPECT_EQ(DBIERR_NODE_NOT_FOUND, open(longest.c_str(), cursor));
  // The 256 bytes hold no NUL: refused without reading past them.
  std::array<char, DBI_MAX_PATH_SIZE> unterminated;
  unterminated.fill('A');
  // The path starts correctly, so the missing NUL is the one thing left to refuse.
  unterminated[0] = '\\';
  EXPECT_EQ(DBIERR_INVALID_PARAM,
            engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT,
                                   unterminated.data(), &cursor));
  EXPECT_EQ(nullptr, cursor);
}

TEST_F(CursorTest, BadArgumentsAreRefused) {
  hDBICur cursor = nullptr;
  const char *path = "\\SYSTEM\\INIT\\";
  // Each of these calls departs from a valid one in a single argument, so the status can be traced
  // to it: the path, the place for the handle, the mode on either side of its range, then the
  // configuration type.
  EXPECT_EQ(DBIERR_INVALID_PARAM, engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY,
                                                         DBI_CFG_PERSISTENT, nullptr, &cursor));
  EXPECT_EQ(DBIERR_INVALID_PARAM,
            engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, path, nullptr));
  EXPECT_EQ(DBIERR_INVALID_PARAM,
            engine.openCfgInfoList(nullptr, 2, DBI_CFG_PERSISTENT, path, &cursor));
  EXPECT_EQ(DBIERR_INVALID_PARAM,
            engine.openCfgInfoList(nullptr, -1, DBI_CFG_PERSISTENT, path, &cursor));
  EXPECT_EQ(DBIERR_INVALID_PARAM,
            engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, 1, path, &cursor));
  EXPECT_EQ(nullptr, cursor);

  ASSERT_EQ(DBIERR_NONE, open(path, cursor));
  EXPECT_EQ(DBIERR_INVALID_PARAM, engine.getNextRecord(cursor, DBI_NO_LOCK, nullptr, nullptr));
  EXPECT_EQ(DBIERR_INVALID_PARAM, engine.modifyRecord(cursor, nullptr, 0));
  EXPECT_EQ(DBIERR_INVALID_PARAM, engine.closeCursor(nullptr));
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
}

TEST_F(CursorTest, UnknownAndClosedHandlesAreRefused) {
  hDBICur cursor = nullptr;
  ASSERT_EQ(DBIERR_NONE, open(kTime, cursor));
  // closeCursor sets the caller's variable to null, so the old handle has to be saved to be tried
  // again.
  hDBICur kept = cursor;
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
  EXPECT_EQ(nullptr, cursor);

  CFGDesc record{};
  // Its address is a handle the engine did not give out. The engine has to recognise its own
  // handles rather than follow whatever pointer arrives.
  int notACursor = 0;
  for (hDBICur handle : {kept, hDBICur{nullptr}, hDBICur{&notACursor}}) {
    EXPECT_EQ(DBIERR_INVALID_HANDLE, engine.setToBegin(handle));
    EXPECT_EQ(DBIERR_INVALID_HANDLE, next(handle, record));
    EXPECT_EQ(DBIERR_INVALID_HANDLE, engine.modifyRecord(handle, &record, 0));
    // closeCursor may change the variable it is given, so a copy is passed; a refused close must
    // leave it as it was.
    hDBICur copy = handle;
    EXPECT_EQ(DBIERR_INVALID_HANDLE, engine.closeCursor(&copy));
    EXPECT_EQ(handle, copy);
  }
}

TEST_F(CursorTest, WalkEndsAtEofAndRewinds) {
  const auto all = list(kTime);
  ASSERT_EQ(5u, all.size());
  hDBICur cursor = nullptr;
  ASSERT_EQ(DBIERR_NONE, open(kTime, cursor, DBI_OPEN_READONLY));
  CFGDesc record;
  // A fresh cursor stands before the first entry.
  ASSERT_EQ(DBIERR_NONE, next(cursor, record));
  EXPECT_EQ(all[0].name, record.szNodeName);
  // Starts at 1 because the first entry is already fetched; the last pass therefore ends on the
  // last of the five.
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_EQ(DBIERR_NONE, next(cursor, record));
  EXPECT_EQ(all.back().name, record.szNodeName);
  EXPECT_EQ(DBIERR_EOF, next(cursor, record));
  // Asking again past the end neither wraps around nor changes the status.
  EXPECT_EQ(DBIERR_EOF, next(cursor, record));
  EXPECT_EQ(DBIERR_NONE, engine.setToBegin(cursor));
  ASSERT_EQ(DBIERR_NONE, next(cursor, record));
  EXPECT_EQ(all[0].name, record.szNodeName);
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
}

TEST_F(CursorTest, ModifyNeedsACurrentValueOnAWritableCursor) {
  hDBICur cursor = nullptr;
  CFGDesc record{};
  std::strcpy(record.szValue, "X");

  ASSERT_EQ(DBIERR_NONE, open(kTime, cursor));
  // An open cursor stands before its first entry, so there is nothing yet to modify.
  EXPECT_EQ(DBIERR_NO_CURRENT_RECORD, engine.modifyRecord(cursor, &record, 0));
  // Runs past the last entry, which leaves the cursor without a current one again.
  while (next(cursor, record) == DBIERR_NONE) {
  }
  // The walk has overwritten the buffer with fetched entries, so the new value is put in once
  // more.
  std::strcpy(record.szValue, "X");
  EXPECT_EQ(DBIERR_NO_CURRENT_RECORD, engine.modifyRecord(cursor, &record, 0));
  ASSERT_EQ(DBIERR_NONE, engine.setToBegin(cursor));
  // Rewinding does not fetch: the cursor is back before the first entry.
  EXPECT_EQ(DBIERR_NO_CURRENT_RECORD, engine.modifyRecord(cursor, &record, 0));
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));

  // The entries right below SYSTEM are nodes such as INIT, which carry no value to replace.
  ASSERT_EQ(DBIERR_NONE, open("\\SYSTEM\\", cursor));
  ASSERT_EQ(DBIERR_NONE, next(cursor, record));
  EXPECT_EQ(DBIERR_NOT_A_VALUE, engine.modifyRecord(cursor, &record, 0));
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));

  ASSERT_EQ(DBIERR_NONE, open(kTime, cursor, DBI_OPEN_READONLY));
  ASSERT_EQ(DBIERR_NONE, next(cursor, record));
  std::strcpy(record.szValue, "X");
  EXPECT_EQ(DBIERR_READONLY_CURSOR, engine.modifyRecord(cursor, &record, 0));
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));

  // The refused calls must have left the stored values as they were.
  EXPECT_EQ(std::string("TRUE"), get(kTime, "TWELVEHOUR"));
}

TEST_F(CursorTest, UnterminatedValueFieldWritesNothing) {
  hDBICur cursor = nullptr;
  CFGDesc record;
  ASSERT_EQ(DBIERR_NONE, openAt(kTime, "AMSTRING", cursor, record));
  // Fills the field to its last byte, so no NUL ends the value.
  std::memset(record.szValue, 'Z', sizeof record.szValue);
  EXPECT_EQ(DBIERR_INVALID_PARAM, engine.modifyRecord(cursor, &record, 0));
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
  EXPECT_EQ("AM", get(kTime, "AMSTRING"));
  // The refused change failed the session, which its end reports; the next one is free.
  EXPECT_EQ(DBIERR_INVALID_PARAM, engine.exit());
  // A new session is needed before the next change, since the failed one was ended above.
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  // The longest value that fits goes through whole.
  const std::string longest(DBI_CFG_VALUE_SIZE - 1, 'Z');
  ASSERT_EQ(DBIERR_NONE, set(kTime, "AMSTRING", longest));
  EXPECT_EQ(longest, get(kTime, "AMSTRING"));
}

TEST_F(CursorTest, ModifyTakesOnlyTheValueAndAimsAtTheFetchedEntry) {
  hDBICur cursor = nullptr;
  CFGDesc record;
  ASSERT_EQ(DBIERR_NONE, openAt(kTime, "AMSTRING", cursor, record));
  // Another entry's name and a changed description in the buffer do not redirect it.
  std::strcpy(record.szNodeName, "PMSTRING");
  std::strcpy(record.szDescription, "scribbled");
  // Also scribbled over, to show that neither name, description nor type is taken from the buffer.
  record.iDataType = DBI_CFG_TYPE_NODE;
  const std::string bytes = "v\xE9rmidi \x80\xFF;;";  // single-byte text passes unchanged
  // The extra byte copies the NUL as well, without which the value would run on into the old text.
  std::memcpy(record.szValue, bytes.c_str(), bytes.size() + 1);
  ASSERT_EQ(DBIERR_NONE, engine.modifyRecord(cursor, &record, 0));
  // The cursor shows its own change on the next pass.
  ASSERT_EQ(DBIERR_NONE, engine.setToBegin(cursor));
  CFGDesc again;
  while (next(cursor, again) == DBIERR_NONE && std::string("AMSTRING") != again.szNodeName) {
  }
  EXPECT_EQ(bytes, again.szValue);
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));

  EXPECT_EQ(bytes, get(kTime, "AMSTRING"));
  EXPECT_EQ("PM", get(kTime, "PMSTRING"));
  // Fetches the entry once more, because get returns the value alone and the description and type
  // need checking too.
  hDBICur check = nullptr;
  ASSERT_EQ(DBIERR_NONE, openAt(kTime, "AMSTRING", check, record));
  EXPECT_STRNE("scribbled", record.szDescription);
  EXPECT_EQ(DBI_CFG_TYPE_TEXT, record.iDataType);
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&check));
}

TEST_F(CursorTest, SnapshotIsTakenAtOpen) {
  hDBICur early = nullptr;
  ASSERT_EQ(DBIERR_NONE, open(kTime, early, DBI_OPEN_READONLY));
  // Goes in while the first cursor is still open, so that cursor has to show the old value from
  // its own copy.
  ASSERT_EQ(DBIERR_NONE, set(kTime, "PMSTRING", "later"));
  CFGDesc record;
  std::string seen;
  // Walks to the end without stopping at the match; an entry that was missing would leave seen
  // empty and fail the check.
  while (next(early, record) == DBIERR_NONE)
    if (std::string("PMSTRING") == record.szNodeName) seen = record.szValue;
  EXPECT_EQ("PM", seen);
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&early));
  // A cursor opened after the change sees it, so the old text above came from the snapshot and not
  // from a lost write.
  EXPECT_EQ("later", get(kTime, "PMSTRING"));
}

}  // namespace
