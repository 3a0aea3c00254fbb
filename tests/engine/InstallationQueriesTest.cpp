// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <stdlib.h>

#include "ConfigAccess.h"
#include "Exceptions.h"
#include "FakeRegistry.h"
#include "SystemInfo.h"
#include "bcDBEinit.h"

using enginetest::FakeRegistry;
using enginetest::FakeValue;
using enginetest::String;
using platform::RegType;

namespace {

// The result of a look-up, or the message of the ERegistryException it raised.
std::string Outcome(const std::function<std::string()>& lookup) {
  // Other exception types pass straight through. An expected failure can be written as ordinary
  // text, so one string comparison covers both a returned value and a raised error.
  try {
    return lookup();
  } catch (const dbe::ERegistryException& e) {
    return "raised: " + e.message();
  }
}

TEST(InstallationQueries, ReadTheInstallationRecord) {
  // Each row fills a fresh registry through setUp, then states what the two look-ups give: a
  // value, or the "raised: " text that Outcome builds.
  struct Case {
    const char* what;
    std::function<void(FakeRegistry&)> setUp;
    std::string dllPath, configFile;
  };
  const Case cases[] = {
      {"no key", [](FakeRegistry& r) { r.hasKey = false; }, "Dbe32.dll", ""},
      {"no values", [](FakeRegistry&) {}, "Dbe32.dll", ""},
      {"trailing backslash",
       [](FakeRegistry& r) {
         // The file name is joined to the stored text with no separator added, so this trailing
         // backslash is what makes a proper path. The next case, without one, gives
         // C:\DBEDbe32.dll.
         r.values["DLLPATH"] = String("C:\\Program Files\\DBE\\");
         r.values["CONFIGFILE01"] = String("C:\\DBE\\DBE.CFG");
       },
       "C:\\Program Files\\DBE\\Dbe32.dll", "C:\\DBE\\DBE.CFG"},
      {"no trailing backslash", [](FakeRegistry& r) { r.values["DLLPATH"] = String("C:\\DBE"); },
       "C:\\DBEDbe32.dll", ""},
      {"empty strings",
       [](FakeRegistry& r) {
         r.values["DLLPATH"] = String("");
         r.values["CONFIGFILE01"] = String("");
       },
       "Dbe32.dll", ""},
      {"no data at all, whatever the type",
       [](FakeRegistry& r) {
         r.values["DLLPATH"] = FakeValue{RegType::DWord, "", {}};
         r.values["CONFIGFILE01"] = FakeValue{RegType::Binary, "", {}};
       },
       "Dbe32.dll", ""},
      {"expand string kept as stored",
       [](FakeRegistry& r) {
         // Variable names between percent signs come back unexpanded; the look-ups accept this
         // type but return its text as stored.
         r.values["DLLPATH"] =
             FakeValue{RegType::ExpandString, "%CommonProgramFiles%\\DBE\\\0", {}};
         r.values["CONFIGFILE01"] = FakeValue{RegType::ExpandString, "%WINDIR%\\DBE.CFG\0", {}};
       },
       "%CommonProgramFiles%\\DBE\\Dbe32.dll", "%WINDIR%\\DBE.CFG"},
      {"NUL inside",
       [](FakeRegistry& r) {
         r.values["DLLPATH"] = FakeValue{RegType::String, std::string("C:\\A\\\0B\\\0", 8), {}};
         r.values["CONFIGFILE01"] = FakeValue{RegType::String, std::string("cfg\0rest\0", 9), {}};
       },
       "C:\\A\\Dbe32.dll", "cfg"},
      {"numbers",
       [](FakeRegistry& r) {
         // Once a value has data, its type counts: a four-byte number and a multi-string are both
         // refused, and the message names the value.
         r.values["DLLPATH"] = FakeValue{RegType::DWord, std::string("\x01\0\0\0", 4), {}};
         r.values["CONFIGFILE01"] = FakeValue{RegType::MultiString, std::string("a\0b\0\0", 5), {}};
       },
       "raised: Invalid data type for 'DLLPATH'", "raised: Invalid data type for 'CONFIGFILE01'"},
      {"changed between the two queries",
       [](FakeRegistry& r) {
         // The reported sizes, 4 and 40, are below and above the real data lengths. The fake's
         // valueData answers only an exact size, so the second query fails in both directions.
         r.values["DLLPATH"] = FakeValue{RegType::String, "C:\\GREW\\\0", 4};
         r.values["CONFIGFILE01"] = FakeValue{RegType::String, "C:\\DBE.CFG\0", 40};
       },
       "raised: Failed to get data for 'DLLPATH'", "raised: Failed to get data for 'CONFIGFILE01'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRegistry registry;
    c.setUp(registry);
    EXPECT_EQ(Outcome([&] { return dbe::GetDBEDllPath(registry); }), c.dllPath);
    EXPECT_EQ(Outcome([&] { return dbe::GetDBEConfigFile(registry); }), c.configFile);
    // A key counts itself closed in its destructor, so this also holds for the cases that raise:
    // the key must be released while the exception unwinds.
    EXPECT_EQ(registry.keysClosed, registry.keysOpened);
  }
}

// The look-ups are called without Outcome, so the exception's own type is checked. It is thrown by
// openKey, before any value is read.
TEST(InstallationQueries, AMalformedRegistryFilePassesToTheCaller) {
  FakeRegistry registry;
  registry.malformed = true;
  EXPECT_THROW(dbe::GetDBEDllPath(registry), platform::RegistryFormatError);
  EXPECT_THROW(dbe::GetDBEConfigFile(registry), platform::RegistryFormatError);
}

// Only the platform id varies; the other two answers are fillers that the interface requires.
class FixedSystem : public platform::SystemInfo {
 public:
  explicit FixedSystem(std::uint16_t id) : id_(id) {}
  std::uint16_t platformId() const override { return id_; }
  std::uint64_t physicalMemoryBytes() const override { return 0; }
  platform::OsRelease osRelease() const override { return {}; }

 private:
  std::uint16_t id_;
};

TEST(InstallationQueries, SystemQueriesForwardToTheLookUps) {
  FakeRegistry registry;
  registry.values["DLLPATH"] = String("/opt/dbe/");
  registry.values["CONFIGFILE01"] = String("/var/lib/dbe/dbe.cfg");
  for (const std::uint16_t id : {0, 1, 2}) {
    FixedSystem system(id);
    dbe::SystemInstallationQueries queries(registry, system);
    EXPECT_EQ(queries.platformId(), id);
    EXPECT_EQ(dbe::GetPlatformId(system), id);
    EXPECT_EQ(queries.dbeDllPath(), "/opt/dbe/Dbe32.dll");
    EXPECT_EQ(queries.dbeConfigFile(), "/var/lib/dbe/dbe.cfg");
  }
}

// Where DLLPATH names several folders, the version shown is read from the library the
// engine link loads: the first absolute folder that holds it, whatever its letter case.
TEST(InstallationQueries, SeveralFoldersGiveTheLibraryTheLinkLoads) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravelstone-dll-XXXXXX").string();
  // mkdtemp rewrites the X's in place, so root can be built from pattern only after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path root(pattern);
  std::filesystem::create_directories(root / "empty");
  std::filesystem::create_directories(root / "second");
  std::filesystem::create_directories(root / "third");
  // Each temporary stream closes at the end of its statement, so the file is complete before any
  // look-up.
  std::ofstream(root / "second" / "Dbe32.dll") << "library";
  std::ofstream(root / "third" / "DBE32.DLL") << "library";
  FakeRegistry registry;
  FixedSystem system(0);
  dbe::SystemInstallationQueries queries(registry, system);
  const std::string empty = (root / "empty").string();
  const std::string second = (root / "second").string();
  const std::string third = (root / "third").string();
  // With several folders, the expected path carries the file's spelling on disk, as in DBE32.DLL.
  // The last row shows that a single folder is not searched: it gives Dbe32.dll although the disk
  // holds DBE32.DLL.
  const struct {
    std::string dllPath, shown;
  } cases[] = {
      {empty + ";" + second + ";" + third, second + "/Dbe32.dll"},
      {"relative;" + third + ";", third + "/DBE32.DLL"},
      // none holds it: the record's text as it stands
      {empty + ";/nonexistent", empty + ";/nonexistentDbe32.dll"},
      // one folder: the record's text, as before
      {third + "/", third + "/Dbe32.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dllPath);
    // The queries object was built before this value was set, so it has to read the registry at
    // each call.
    registry.values["DLLPATH"] = String(c.dllPath);
    EXPECT_EQ(queries.dbeDllPath(), c.shown);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
