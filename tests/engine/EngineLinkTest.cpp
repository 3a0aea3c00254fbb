// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "EngineLink.h"
#include "FakeLibraryLoader.h"
#include "FakeRegistry.h"

using enginetest::Candidate;
using enginetest::FakeLibraryLoader;
using enginetest::FakeRegistry;
using enginetest::FakeValue;
using enginetest::Found;
using enginetest::LibraryScript;
using enginetest::String;
using platform::LoadFailure;
using ::testing::ElementsAre;

namespace {

// Drives the engine link against a fake registry and a fake loader, without a real library.
// DLLPATH in the registry decides which folders the link asks the loader for, and a library the
// loader hands out answers with the statuses set in the shared script. The tests then compare the
// returned status with the start count, the loader's attempts and the script's record of calls and
// releases. The link is built before a test fills the fakes, which works because it consults them
// at DbiInit.
class EngineLinkTest : public ::testing::Test {
 protected:
  // The links below release their libraries before `script` goes.
  void SetUp() override { enginetest::gScript = &script; }

  // Loads from the first folder of DLLPATH.
  void installInFolder(std::set<std::string> exported = enginetest::kAllFunctions) {
    registry.values["DLLPATH"] = String("/opt/dbe");
    // The key must repeat the folder exactly as DLLPATH spells it, since the loader looks up
    // "folder " plus that text.
    loader.places["folder /opt/dbe"] = Found(std::move(exported));
  }

  // Declared first so that it is destroyed last: a library still held by the link counts its
  // release through gScript, which points here.
  LibraryScript script;
  FakeRegistry registry;
  FakeLibraryLoader loader;
  dbe::EngineLink link{loader, registry};
};

// A library found but not loaded outweighs one not found anywhere; the cause holds what
// each place said, and a folder that is not an absolute path is passed over.
TEST_F(EngineLinkTest, TriesEachAbsoluteFolderThenTheStandardSearchAndKeepsWhatEachSaid) {
  struct Case {
    // The first failure is given to both folders, the second to the standard search.
    LoadFailure earlier, last;
    DBIResult status;
  };
  const Case cases[] = {
      {LoadFailure::Other, LoadFailure::NotFound, 0x2109},
      {LoadFailure::NotFound, LoadFailure::NotFound, 0x2108},
      {LoadFailure::NotFound, LoadFailure::Other, 0x2109},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.earlier) * 10 + static_cast<int>(c.last));
    FakeLibraryLoader places;
    places.places["folder /one"] = {c.earlier, {}, "one said"};
    places.places["folder /two/"] = {c.earlier, {}, "two said"};
    places.places["standard"] = {c.last, {}, "search said"};
    // Splits at the semicolons into /one, lib, C:\dbe and /two/ with empty entries between. The
    // empty ones leave neither an attempt nor a word in the cause, and /two/ reaches the loader
    // with its trailing slash.
    registry.values["DLLPATH"] = String(";/one;;lib;C:\\dbe;/two/;");
    dbe::EngineLink failing(places, registry);

    EXPECT_EQ(failing.DbiInit(nullptr), c.status);
    EXPECT_THAT(places.attempts, ElementsAre("folder /one: DBE32.DLL", "folder /two/: DBE32.DLL",
                                             "standard: DBE32.DLL"));
    // The cause follows the order of DLLPATH, with the standard search at the end, and is the same
    // in the three cases; only the status depends on the kinds of failure.
    EXPECT_EQ(failing.failureCause(c.status),
              "one said; DLLPATH's folder 'lib' is not an absolute path and was passed over; "
              "DLLPATH's folder 'C:\\dbe' is not an absolute path and was passed over; two "
              "said; the standard library search: search said");
    EXPECT_FALSE(failing.libraryLoaded());
    EXPECT_EQ(failing.startCount(), 0);
  }
  EXPECT_TRUE(script.inits.empty());
}

TEST_F(EngineLinkTest, StopsAtTheFirstPlaceThatHasTheLibrary) {
  registry.values["DLLPATH"] = String("/one;/two;/three");
  loader.places["folder /two"] = Found();
  // Only the address matters: it shows that the caller's environment pointer reaches DbiInitFn
  // unchanged.
  int environment = 0;
  EXPECT_EQ(link.DbiInit(&environment), 0);
  EXPECT_THAT(loader.attempts, ElementsAre("folder /one: DBE32.DLL", "folder /two: DBE32.DLL"));
  ASSERT_EQ(script.inits.size(), 1u);
  EXPECT_EQ(script.inits[0].first, 500);
  EXPECT_EQ(script.inits[0].second, &environment);
  EXPECT_TRUE(link.libraryLoaded());
  EXPECT_EQ(link.startCount(), 1);
}

TEST_F(EngineLinkTest, AnUnreadableInstallationRecordNamesNoFolders) {
  // The first takes the key away; the other two leave a DLLPATH that yields no folders. The start
  // must still succeed, through the standard search alone.
  const std::function<void(FakeRegistry&)> records[] = {
      [](FakeRegistry& r) { r.hasKey = false; },
      [](FakeRegistry& r) {
        r.values["DLLPATH"] = FakeValue{platform::RegType::DWord, "\1\0\0\0", {}};
      },
      [](FakeRegistry& r) {
        r.values["DLLPATH"] = FakeValue{platform::RegType::String, "C:\\\0", 9};
      },
  };
  for (const auto& setUp : records) {
    FakeRegistry unreadable;
    setUp(unreadable);
    FakeLibraryLoader places;
    places.places["standard"] = Found();
    dbe::EngineLink linked(places, unreadable);
    EXPECT_EQ(linked.DbiInit(nullptr), 0);
    EXPECT_THAT(places.attempts, ElementsAre("standard: DBE32.DLL"));
    // A key that was opened has to be closed on the failing paths too.
    EXPECT_EQ(unreadable.keysClosed, unreadable.keysOpened);
  }
}

// A record that is no registry file at all is reported as such, with the parser's words,
// rather than directing no search and trying the standard one.
TEST_F(EngineLinkTest, AMalformedRegistryIsReportedWithItsFileAndLine) {
  registry.malformed = true;
  EXPECT_EQ(link.DbiInit(nullptr), DBIERR_STORE_NO_REGISTRY);
  // The start ends at the registry, before the loader is asked for anything.
  EXPECT_TRUE(loader.attempts.empty());
  EXPECT_EQ(link.failureCause(DBIERR_STORE_NO_REGISTRY), "machine.reg:3: unterminated string");
  EXPECT_FALSE(link.libraryLoaded());
}

TEST_F(EngineLinkTest, AFailedStartReleasesTheLibraryItLoaded) {
  struct Case {
    std::set<std::string> exported;
    DBIResult initStatus, expected;
  };
  std::set<std::string> withoutEntryPoint = enginetest::kAllFunctions;
  withoutEntryPoint.erase("DbiInitFn");
  // Without DbiInitFn the link gives its own status, 0x2A06; with it, the engine's 0x3E09 is
  // handed back as it is.
  const Case cases[] = {{withoutEntryPoint, 0, 0x2A06},
                        {enginetest::kAllFunctions, 0x3E09, 0x3E09}};
  for (const Case& c : cases) {
    // The script is shared by the cases, so without this reset the second would count two
    // releases. Assignment keeps the object's address, so gScript stays valid.
    script = {};
    script.initStatus = c.initStatus;
    FakeLibraryLoader places;
    places.places["standard"] = Found(c.exported);
    dbe::EngineLink failing(places, registry);
    EXPECT_EQ(failing.DbiInit(nullptr), c.expected);
    // Counted while the link still exists, so the release comes from the failed DbiInit and not
    // from the destructor.
    EXPECT_EQ(script.librariesReleased, 1);
    EXPECT_FALSE(failing.libraryLoaded());
    EXPECT_EQ(failing.startCount(), 0);
    EXPECT_EQ(failing.DbiExit(), 0x274F);
  }
}

TEST_F(EngineLinkTest, AStopReportingTheSessionsFailureStillStops) {
  installInFolder();
  ASSERT_EQ(link.DbiInit(nullptr), 0);
  script.exitStatus = 0x3E04;  // a change of the session failed: nothing of it was stored
  // The caller gets the failure, yet the count drops and the library goes, unlike with the 0x3E08
  // of the next test, which leaves the engine started.
  EXPECT_EQ(link.DbiExit(), 0x3E04);
  EXPECT_EQ(link.startCount(), 0);
  EXPECT_FALSE(link.libraryLoaded());
}

TEST_F(EngineLinkTest, CountsStartsAndReleasesTheLibraryAtTheLastStop) {
  installInFolder();
  EXPECT_EQ(link.DbiInit(nullptr), 0);
  EXPECT_EQ(link.DbiInit(nullptr), 0);
  EXPECT_EQ(loader.attempts.size(), 1u);  // loaded once, from the folder
  EXPECT_EQ(link.startCount(), 2);

  EXPECT_EQ(link.DbiExit(), 0);
  EXPECT_TRUE(link.libraryLoaded());
  EXPECT_EQ(script.librariesReleased, 0);

  script.exitStatus = 0x3E08;  // a failing stop changes nothing
  EXPECT_EQ(link.DbiExit(), 0x3E08);
  EXPECT_EQ(link.startCount(), 1);
  EXPECT_TRUE(link.libraryLoaded());

  script.exitStatus = 0;
  EXPECT_EQ(link.DbiExit(), 0);
  EXPECT_EQ(link.startCount(), 0);
  EXPECT_FALSE(link.libraryLoaded());
  EXPECT_EQ(script.librariesReleased, 1);

  EXPECT_EQ(link.DbiExit(), 0x274F);
  // Three of the four stops reached the engine: the first, the failing one and the last that
  // succeeded. The fourth was refused by the link, as no start was left.
  EXPECT_EQ(script.exits, 3);
}

TEST_F(EngineLinkTest, AFailedStartKeepsALibraryThatEarlierStartsHold) {
  installInFolder();
  ASSERT_EQ(link.DbiInit(nullptr), 0);
  // Set after the first start, so only the second fails; the library must stay for the start that
  // still counts.
  script.initStatus = 0x3E05;
  EXPECT_EQ(link.DbiInit(nullptr), 0x3E05);
  EXPECT_TRUE(link.libraryLoaded());
  EXPECT_EQ(link.startCount(), 1);
  EXPECT_EQ(script.librariesReleased, 0);
}

TEST_F(EngineLinkTest, RefusesAStartBeyondTheCount) {
  installInFolder();
  for (int i = 0; i < 65535; ++i) ASSERT_EQ(link.DbiInit(nullptr), 0);
  // The count stands at its limit, so the link refuses without calling the engine: the script
  // still holds 65535 starts below.
  EXPECT_EQ(link.DbiInit(nullptr), dbe::kStatusTooManyStarts);
  EXPECT_EQ(link.startCount(), 65535);
  EXPECT_EQ(script.inits.size(), 65535u);
  EXPECT_EQ(link.DbiExit(), 0);
  EXPECT_EQ(link.startCount(), 65534);
}

TEST_F(EngineLinkTest, CursorFunctionsNeedALoadedLibraryThatHasThem) {
  hDBICur cursor = nullptr;
  CFGDesc record{};
  // A braced list is evaluated from left to right, so DbiCloseCursor is the last call made. Both
  // the cause and the order of cursorCalls checked below rely on that.
  auto callAll = [&] {
    return std::vector<DBIResult>{
        link.DbiOpenCfgInfoList(nullptr, 1, 0, "\\SYSTEM\\", &cursor), link.DbiSetToBegin(cursor),
        link.DbiGetNextRecord(cursor, 0, &record, nullptr),
        link.DbiModifyRecord(cursor, &record, 0), link.DbiCloseCursor(&cursor)};
  };
  const std::vector<DBIResult> notLoaded(5, 0x274F);
  EXPECT_EQ(callAll(), notLoaded);

  // Nothing loaded: the program's own fault, told without a cause.
  EXPECT_EQ(link.failureCause(0x274F), "");

  // Enough to start and stop, so each cursor call now fails for want of its function, with the
  // same status as when nothing was loaded.
  installInFolder({"DbiInitFn", "DbiExit"});
  ASSERT_EQ(link.DbiInit(nullptr), 0);
  EXPECT_EQ(callAll(), notLoaded);
  EXPECT_TRUE(script.cursorCalls.empty());
  // A library without the function: the cause says so, for the last call made.
  EXPECT_EQ(link.failureCause(0x274F), "the engine library does not export DbiCloseCursor");
  // This stop releases the library; while it was held, another start would reuse it and not see
  // the fuller one installed next.
  ASSERT_EQ(link.DbiExit(), 0);

  installInFolder();
  // The fake open leaves the cursor null, so this also shows that the link passes a null cursor on
  // and returns the engine's status unchanged.
  script.cursorStatus = 0x3E06;
  ASSERT_EQ(link.DbiInit(nullptr), 0);
  EXPECT_EQ(callAll(), std::vector<DBIResult>(5, 0x3E06));
  EXPECT_THAT(script.cursorCalls,
              ElementsAre("open 1 \\SYSTEM\\", "begin", "next", "modify", "close"));
}

TEST_F(EngineLinkTest, ALibraryWithoutDbiExitCannotBeStopped) {
  installInFolder({"DbiInitFn"});
  ASSERT_EQ(link.DbiInit(nullptr), 0);
  EXPECT_EQ(link.DbiExit(), 0x274F);
  // The start stays counted, because the engine was never told to stop.
  EXPECT_EQ(link.startCount(), 1);
}

}  // namespace
