// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The installed command line against the installed engine library, each test on a
// fresh install in a temporary prefix, run as a child process with no display.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "EngineLink.h"
#include "LibraryLoader.h"
#include "NodeReading.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "SettingsCatalogue.h"
#include "bcDBEinit.h"

namespace {

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Where a child's standard streams and working folder are, when not the test's own.
struct Streams {
  QString inputFile;         // standard input comes from here
  QString outputFile;        // standard output goes here
  QString workingDirectory;  // the child's working folder
};

Result RunProgram(const QString& program, const QStringList& arguments,
                  const Streams& streams = {}) {
  QProcess process;
  if (!streams.inputFile.isEmpty()) process.setStandardInputFile(streams.inputFile);
  if (!streams.outputFile.isEmpty()) process.setStandardOutputFile(streams.outputFile);
  if (!streams.workingDirectory.isEmpty()) process.setWorkingDirectory(streams.workingDirectory);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  environment.insert("LSAN_OPTIONS",
                     "suppressions=" RAVELSTONE_LSAN_SUPPRESSIONS ":print_suppressions=0");
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return {};
  Result result;
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

// KEY=value lines as a map.
std::map<std::string, std::string> Parse(const std::string& lines) {
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    const std::string line = lines.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    start = end == std::string::npos ? lines.size() : end + 1;
  }
  return values;
}

class InstalledCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.isValid());
    const Result install =
        RunProgram(RAVELSTONE_CMAKE_COMMAND,
                   {"--install", RAVELSTONE_BUILD_DIR, "--prefix", work_.filePath("prefix")});
    ASSERT_EQ(install.exitCode, 0) << install.err;
  }

  Result Cli(const QStringList& arguments, const Streams& streams = {}) {
    return RunProgram(work_.filePath("prefix/bin/ravelstone-cli"), arguments, streams);
  }
  std::map<std::string, std::string> Engine() {
    const Result list = Cli({"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    return Parse(list.out);
  }
  QString Path(const QString& name) const { return work_.filePath(name); }
  void WriteFile(const QString& name, const std::string& text) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  // The engine's defaults as a settings file, with some lines replaced or dropped.
  std::string EditedExport(const std::map<std::string, std::string>& replaced) {
    const Result exported = Cli({"export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    std::string text;
    std::size_t start = 0;
    const std::string& lines = exported.out;
    while (start < lines.size()) {
      const std::size_t end = lines.find("\r\n", start);
      const std::string line = lines.substr(start, end - start);
      const auto it = replaced.find(line.substr(0, line.find('=')));
      if (it == replaced.end()) {
        text += line + "\r\n";
      } else if (!it->second.empty()) {
        text += it->second + "\r\n";
      }
      start = end == std::string::npos ? lines.size() : end + 2;
    }
    return text;
  }

  QTemporaryDir work_;
};

TEST_F(InstalledCli, ImportStoresWhatReadIniThenSetConfigWouldOrNothingAtAll) {
  const std::string longValue(128, 'x');
  struct Case {
    const char* name;
    std::map<std::string, std::string> lines;  // key -> its new line ("" drops it)
    int exitCode;
    std::string message;
    std::map<std::string, std::string> stored;  // the engine's changed values
  };
  const std::vector<Case> cases = {
      {"complete file",
       {{"LANGDRIVER", "langdriver = LATINWE0 "},
        {"LOCALSHARE", "LOCALSHARE=TRUE"},
        {"MEMSIZE", "MEMSIZE=32"},
        {"YEARBIASED", "YEARBIASED=true"},  // either word in any case, stored in capitals
        {"AMSTRING", "AMSTRING=vorm. caf\xE9"},
        {"THOUSANDSEPARATOR", "THOUSANDSEPARATOR=" + std::string(127, 'y')}},
       0,
       "",
       {{"LANGDRIVER", "LATINWE0"},
        {"LOCALSHARE", "TRUE"},
        {"MEMSIZE", "32"},
        {"YEARBIASED", "TRUE"},
        {"AMSTRING", "vorm. caf\xC3\xA9"},
        {"THOUSANDSEPARATOR", std::string(127, 'y')}}},
      {"keys missing",
       {{"MEMSIZE", "MEMSIZE=32"}, {"MODE", ""}, {"THOUSANDSEPARATOR", ""}},
       1,
       "lacks MODE, THOUSANDSEPARATOR; nothing was stored.\n",
       {}},
      {"first value too long",
       {{"LANGDRIVER", "LANGDRIVER=" + longValue}, {"MEMSIZE", "MEMSIZE=32"}},
       1,
       "ravelstone-cli: The value of LANGDRIVER (System Initialization Settings) is longer than "
       "127 characters; nothing was stored.\n",
       {}},
      {"last value too long",
       {{"MEMSIZE", "MEMSIZE=32"}, {"THOUSANDSEPARATOR", "THOUSANDSEPARATOR=" + longValue}},
       1,
       "ravelstone-cli: The value of THOUSANDSEPARATOR (System Formats Number Settings) is "
       "longer than 127 characters; nothing was stored.\n",
       {}},
      {"a FALSE/TRUE value that is neither word, as set refuses it",
       {{"MEMSIZE", "MEMSIZE=32"}, {"LOCALSHARE", "LOCALSHARE=yes"}},
       1,
       "ravelstone-cli: The value of LOCAL SHARE (System Initialization Settings), key "
       "LOCALSHARE, is 'yes', not FALSE or TRUE; nothing was stored.\n",
       {}},
      {"an empty FALSE/TRUE value",
       {{"MEMSIZE", "MEMSIZE=32"}, {"YEARBIASED", "YEARBIASED="}},
       1,
       "ravelstone-cli: The value of YEARBIASED (System Formats Date Settings) is '', not FALSE "
       "or TRUE; nothing was stored.\n",
       {}},
  };
  const std::map<std::string, std::string> defaults = Engine();
  ASSERT_EQ(defaults.size(), 26u);
  WriteFile("defaults.INI", EditedExport({}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("site.INI", EditedExport(c.lines));
    const Result imported = Cli({"import", Path("site.INI")});
    EXPECT_EQ(imported.exitCode, c.exitCode);
    EXPECT_TRUE(imported.out.empty());
    if (c.message.empty()) {
      EXPECT_TRUE(imported.err.empty()) << imported.err;
    } else {
      EXPECT_TRUE(imported.err.ends_with(c.message)) << imported.err;
    }
    std::map<std::string, std::string> expected = defaults;
    for (const auto& [key, value] : c.stored) expected[key] = value;
    EXPECT_EQ(Engine(), expected);
    ASSERT_EQ(Cli({"import", Path("defaults.INI")}).exitCode, 0);  // for the next case
  }
}

// A failure the engine never sees (an entry gone from the store) after some values were
// already sent: the whole command is one engine session, so none of them is stored.
TEST_F(InstalledCli, ImportThatFailsPartWayStoresNothing) {
  ASSERT_EQ(Cli({"list"}).exitCode, 0);  // makes the store
  const std::string before = Cli({"get", "MEMSIZE"}).out;
  WriteFile("site.INI", EditedExport({{"MEMSIZE", "MEMSIZE=77"}, {"AMSTRING", "AMSTRING=vm"}}));
  sqlite3* db = nullptr;
  const std::string store = Path("prefix/var/lib/ravelstone/DBE32.CFG").toStdString();
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(
      sqlite3_exec(db, "DELETE FROM entries WHERE name = 'PMSTRING'", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  const Result imported = Cli({"import", Path("site.INI")});
  EXPECT_EQ(imported.exitCode, 1);
  EXPECT_TRUE(imported.err.ends_with("nothing was stored.\n")) << imported.err;
  EXPECT_EQ(Cli({"get", "MEMSIZE"}).out, before);
  EXPECT_EQ(Cli({"get", "AMSTRING"}).out, "AM\n");
}

TEST_F(InstalledCli, ExportThenImportLeavesTheEngineUnchanged) {
  ASSERT_EQ(Cli({"set", "memsize", "32"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "LocalShare", "true"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "TABLENETDIR", QString::fromUtf8("/srv/caf\xC3\xA9/net")}).exitCode, 0);
  const std::map<std::string, std::string> before = Engine();
  EXPECT_EQ(before.at("TABLENETDIR"), "/srv/caf\xC3\xA9/net");

  // an existing file keeps its other lines
  WriteFile("site.INI", "; kept\r\n[Other]\r\nA=1\r\n");
  ASSERT_EQ(Cli({"export", Path("site.INI")}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "MEMSIZE", "64"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "LOCALSHARE", "FALSE"}).exitCode, 0);
  const Result imported = Cli({"import", Path("site.INI")});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(Engine(), before);

  QFile file(Path("site.INI"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("; kept\r\n[Other]\r\nA=1\r\n[Init]\r\nLANGDRIVER="));
}

TEST_F(InstalledCli, RefusedSetStoresNothingAndFileNamesKeepTheirCharacters) {
  struct Case {
    QStringList arguments;
    int exitCode;
    std::string message;
  };
  const QString folder = Path(QString::fromUtf8("caf\xC3\xA9/missing"));
  const std::vector<Case> cases = {
      {{"set", "MEMSIZE", QString(128, 'x')},
       1,
       "ravelstone-cli: The value of MEMSIZE (System Initialization Settings) is longer than 127 "
       "characters.\n"},
      {{"set", "AMSTRING", QString::fromUtf8("\xE2\x82\xAC")},
       1,
       "ravelstone-cli: The value of AMSTRING (System Formats Time Settings) holds a character "
       "that cannot be stored as single-byte text.\n"},
      {{"set", "LOCALSHARE", "1"}, 2, "Try 'ravelstone-cli --help'.\n"},
      // several values: all of them or none
      {{"set", "MEMSIZE", "64", "AMSTRING", QString(128, 'x')},
       1,
       "ravelstone-cli: The value of AMSTRING (System Formats Time Settings) is longer than 127 "
       "characters.\n"},
      {{"set", "MEMSIZE", "64", "memsize", "32"},
       2,
       "ravelstone-cli: key 'MEMSIZE' given twice\nTry 'ravelstone-cli --help'.\n"},
      {{"set", "AMSTRING", "a\nb"},
       1,
       "ravelstone-cli: The value of AMSTRING (System Formats Time Settings) holds a line "
       "break.\n"},
      {{"get", "SHAREDMEMLOCATION-NT"}, 2, "Try 'ravelstone-cli --help'.\n"},
      {{"get", "NOSUCHKEY"},
       2,
       "ravelstone-cli: unknown key 'NOSUCHKEY'\nTry 'ravelstone-cli --help'.\n"},
      {{"set", "--verbose", "AMSTRING", "-x"},
       2,
       "ravelstone-cli: unknown option '-x'\nTry 'ravelstone-cli --help'.\n"},
      {{"export", folder + "/site.INI"},
       1,
       "ravelstone-cli: Unable to write to " + (folder + "/site.INI").toStdString() +
           ": No such file or directory.\n"},
  };
  const std::map<std::string, std::string> before = Engine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Result result = Cli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.err.ends_with(c.message)) << result.err;
    EXPECT_EQ(Engine(), before);
  }
}

TEST_F(InstalledCli, WithoutTheEngineLibraryTheWindowsMessageAndStatusOne) {
  ASSERT_TRUE(QFile::rename(Path("prefix/lib/ravelstone/DBE32.DLL"), Path("DBE32.DLL.away")));
  const Result result = Cli({"get", "MEMSIZE"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.out.empty());
  EXPECT_EQ(result.err,
            "ravelstone-cli: An error occurred while attempting to initialize the Database Engine "
            "(error $2108)\n");
}

TEST_F(InstalledCli, ConventionsOfOtherCommandLineTools) {
  const std::map<std::string, std::string> defaults = Engine();
  WriteFile("defaults.INI", EditedExport({}));
  const std::string defaultsText = EditedExport({});
  struct Step {
    QStringList arguments;
    QString input;  // the file on standard input
    int exitCode;
    std::string out;  // exactly, or its start when it ends in "..."
  };
  const std::vector<Step> steps = {
      {{"-h"}, {}, 0, "Usage: ravelstone-cli ..."},
      {{"-V"}, {}, 0, "ravelstone-cli 1..."},
      {{"list", "--help"}, {}, 0, "Usage: ravelstone-cli ..."},
      // quiet success; -v names each key that changed, and only those
      {{"set", "MEMSIZE", "48"}, {}, 0, ""},
      {{"set", "-v", "MEMSIZE", "64"}, {}, 0, "MEMSIZE\n"},
      {{"set", "--verbose", "MEMSIZE", "64"}, {}, 0, ""},
      {{"set", "-v", "LOCALSHARE", "true"}, {}, 0, "LOCALSHARE\n"},
      {{"set", "AMSTRING", "--", "-x"}, {}, 0, ""},
      {{"get", "--", "amstring"}, {}, 0, "-x\n"},
      {{"diff", Path("defaults.INI")},
       {},
       3,
       "LOCALSHARE: \"TRUE\" -> \"" + defaults.at("LOCALSHARE") + "\"\nMEMSIZE: \"64\" -> \"" +
           defaults.at("MEMSIZE") + "\"\nAMSTRING: \"-x\" -> \"" + defaults.at("AMSTRING") +
           "\"\n"},
      // - is standard input
      {{"import", "-v", "-"}, Path("defaults.INI"), 0, "LOCALSHARE\nMEMSIZE\nAMSTRING\n"},
      {{"diff", "-"}, Path("defaults.INI"), 0, ""},
      {{"import", "--verbose", Path("defaults.INI")}, {}, 0, ""},
      // after --, - is still standard output and -- a file
      {{"export", "--", "-"}, {}, 0, "[Init]\r\n..."},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.arguments.join(' ').toStdString());
    const Result result = Cli(step.arguments, {step.input, {}, Path(".")});
    EXPECT_EQ(result.exitCode, step.exitCode) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    if (step.out.ends_with("...")) {
      EXPECT_TRUE(result.out.starts_with(step.out.substr(0, step.out.size() - 3))) << result.out;
    } else {
      EXPECT_EQ(result.out, step.out);
    }
  }
  EXPECT_EQ(Engine(), defaults);

  const Result exported = Cli({"export", "--", "--"}, {{}, {}, Path(".")});
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  QFile dashes(Path("--"));
  ASSERT_TRUE(dashes.open(QIODevice::ReadOnly));
  EXPECT_EQ(dashes.readAll().toStdString(), defaultsText);

  const Result differing = Cli({"diff", Path("no-such.INI")});
  EXPECT_EQ(differing.exitCode, 1);
  EXPECT_EQ(Cli({"diff", "NOSUCHKEY", "x"}).exitCode, 2);
}

// Values a settings file loses at their ends unless the writer encloses them, each on a
// key of its own.
const std::map<std::string, std::string> kHardValues = {
    {"THOUSANDSEPARATOR", " "},
    {"AMSTRING", " AM "},
    {"MODE", "\tM"},
    {"PMSTRING", "\"PM\""},
    {"DECIMALSEPARATOR", "'.'"},
    {"SEPARATOR", "\""},
    {"MAXBUFSIZE", "'"},
    {"LANGDRIVER", "="},
    {"TABLELANGDRIVER", ";"},
    {"TABLENETDIR", std::string(126, 'x') + " "},
    {"MEMSIZE", "vorm. caf\xC3\xA9"},
};

QStringList SetArguments(const std::map<std::string, std::string>& values) {
  QStringList arguments{"set", "--"};
  for (const auto& [key, value] : values)
    arguments << QString::fromStdString(key) << QString::fromStdString(value);
  return arguments;
}

TEST_F(InstalledCli, EveryValueComesBackExactlyThroughTheSettingsFile) {
  const Result set = Cli(SetArguments(kHardValues));
  ASSERT_EQ(set.exitCode, 0) << set.err;
  std::map<std::string, std::string> held = Engine();
  for (const auto& [key, value] : kHardValues) EXPECT_EQ(held.at(key), value) << key;

  ASSERT_EQ(Cli({"export", Path("site.INI")}).exitCode, 0);
  const Result diff = Cli({"diff", Path("site.INI")});
  EXPECT_EQ(diff.exitCode, 0) << diff.out;
  const std::map<std::string, std::string> before = Engine();
  std::map<std::string, std::string> plain;
  for (const auto& [key, value] : kHardValues) plain[key] = "plain";
  ASSERT_EQ(Cli(SetArguments(plain)).exitCode, 0);
  const Result imported = Cli({"import", Path("site.INI")});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(Engine(), before);

  // a file written by hand, its blanks and quotes as an administrator would write them
  ASSERT_EQ(Cli(SetArguments(plain)).exitCode, 0);
  WriteFile("hand.INI", EditedExport({{"THOUSANDSEPARATOR", "THOUSANDSEPARATOR = \" \""},
                                      {"AMSTRING", "AMSTRING=' AM '"},
                                      {"PMSTRING", "  PMSTRING = '\"PM\"'  "},
                                      {"LANGDRIVER", "LANGDRIVER=="},
                                      {"TABLELANGDRIVER", "TABLELANGDRIVER=;"}}));
  ASSERT_EQ(Cli({"import", Path("hand.INI")}).exitCode, 0);
  held = Engine();
  for (const char* key :
       {"THOUSANDSEPARATOR", "AMSTRING", "PMSTRING", "LANGDRIVER", "TABLELANGDRIVER"})
    EXPECT_EQ(held.at(key), kHardValues.at(key)) << key;
}

// All 27 keys, as the window writes them: the other platform's shared-memory key keeps
// what the file holds, or is empty in a new file.
TEST_F(InstalledCli, ExportWritesEveryKeyOfTheSettingsFile) {
  const std::map<std::string, std::string> held = Engine();
  const std::string other =
      held.contains("SHAREDMEMLOCATION-NT") ? "SHAREDMEMLOCATION-95" : "SHAREDMEMLOCATION-NT";
  const Result fresh = Cli({"export"});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_NE(fresh.out.find("\r\n" + other + "=\r\n"), std::string::npos) << fresh.out;

  WriteFile("site.INI", "[Init]\r\n" + other + "=0x5A00\r\n");
  ASSERT_EQ(Cli({"export", Path("site.INI")}).exitCode, 0);
  QFile file(Path("site.INI"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_NE(text.find("\r\n" + other + "=0x5A00\r\n"), std::string::npos) << text;
  std::size_t keys = 0;
  for (std::size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1))
    ++keys;
  EXPECT_EQ(keys, 27u) << text;
}

TEST_F(InstalledCli, ListAsJsonHoldsTheKeysInOrderAndTheValuesAsUnicode) {
  ASSERT_EQ(Cli({"set", "TABLENETDIR", QString::fromUtf8("/srv/caf\xC3\xA9/net")}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "AMSTRING", "say \"a\\b\"\t"}).exitCode, 0);
  const Result plain = Cli({"list"});
  const Result json = Cli({"list", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  ASSERT_TRUE(document.isObject());
  const QJsonObject object = document.object();
  std::map<std::string, std::string> fromJson;
  for (auto it = object.begin(); it != object.end(); ++it)
    fromJson[it.key().toStdString()] = it.value().toString().toStdString();
  EXPECT_EQ(fromJson, Parse(plain.out));
  EXPECT_EQ(fromJson.at("TABLENETDIR"), "/srv/caf\xC3\xA9/net");
  EXPECT_EQ(fromJson.at("AMSTRING"), "say \"a\\b\"\t");
  // the keys stand in the order list prints them
  std::size_t previous = 0;
  for (const QString& line : QString::fromStdString(plain.out).split('\n', Qt::SkipEmptyParts)) {
    const std::string key = line.section('=', 0, 0).toStdString();
    const std::size_t at = json.out.find("\"" + key + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, previous) << key;
    previous = at;
  }
}

TEST_F(InstalledCli, AFailedWriteToStandardOutputIsAFailure) {
  for (const QStringList& arguments : {QStringList{"list"}, QStringList{"export", "-"},
                                       QStringList{"list", "--json"}, QStringList{"--help"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Result result = Cli(arguments, {{}, "/dev/full", {}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "ravelstone-cli: Unable to write to standard output: No space left on device.\n");
  }
}

// The change is stored before anything is printed; when the printing then fails, the
// message says the change stands.
TEST_F(InstalledCli, AStoredChangeWhoseReportCannotBeWrittenSaysItWasStored) {
  WriteFile("site.INI", EditedExport({{"MEMSIZE", "MEMSIZE=35"}}));
  const std::vector<std::pair<QStringList, std::string>> cases = {
      {{"set", "-v", "MEMSIZE", "34"}, "34\n"},
      {{"import", "-v", Path("site.INI")}, "35\n"},
  };
  for (const auto& [arguments, stored] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Result result = Cli(arguments, {{}, "/dev/full", {}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "ravelstone-cli: stored; cannot write to standard output: No space left on "
              "device.\n");
    EXPECT_EQ(Cli({"get", "MEMSIZE"}).out, stored);
  }
}

// A reader holding the store keeps the last stop from committing: the change is not
// stored, and so none of its keys is printed.
TEST_F(InstalledCli, ACommitThatFailsPrintsNoneOfTheKeys) {
  const std::string before = Cli({"get", "MEMSIZE"}).out;  // also makes the store
  sqlite3* db = nullptr;
  const std::string store = Path("prefix/var/lib/ravelstone/DBE32.CFG").toStdString();
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN; SELECT count(*) FROM entries", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const Result set = Cli({"set", "-v", "MEMSIZE", "77"});
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_EQ(set.out, "");
  EXPECT_FALSE(set.err.empty());
  EXPECT_EQ(Cli({"get", "MEMSIZE"}).out, before);
}

// Refused before the input is read to its end: an endless device as well as a large file.
TEST_F(InstalledCli, ImportAndDiffRefuseAnInputOverEightMiB) {
  const std::map<std::string, std::string> before = Engine();
  std::string large = EditedExport({{"MEMSIZE", "MEMSIZE=35"}});
  large += "[Padding]\r\n";
  while (large.size() <= (9u << 20)) large += "; " + std::string(1000, 'x') + "\r\n";
  WriteFile("large.INI", large);
  const std::vector<std::pair<QStringList, Streams>> cases = {
      {{"import", Path("large.INI")}, {}},
      {{"diff", Path("large.INI")}, {}},
      {{"import", "/dev/zero"}, {}},
      {{"diff", "-"}, {"/dev/zero", {}, {}}},
  };
  for (const auto& [arguments, streams] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Result result = Cli(arguments, streams);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.find(": File too large") != std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out.substr(0, 200);
  }
  EXPECT_EQ(Engine(), before);
}

// The store only the engine writes, under any of its names, and the files beside it that
// belong to it; a settings file beside the store is fine.
TEST_F(InstalledCli, ExportNeverWritesTheEnginesStoreOrItsFiles) {
  ASSERT_EQ(Cli({"list"}).exitCode, 0);  // makes the store
  const QString store = Path("prefix/var/lib/ravelstone/DBE32.CFG");
  QFile storeFile(store);
  ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
  const QByteArray stored = storeFile.readAll();
  storeFile.close();
  ASSERT_EQ(::link(QFile::encodeName(store).constData(),
                   QFile::encodeName(Path("hard-link.CFG")).constData()),
            0);
  ASSERT_TRUE(QFile::link(store, Path("symbolic-link.INI")));
  for (const QString& target :
       {store, Path("prefix/var/lib/ravelstone/../ravelstone/DBE32.CFG"), Path("hard-link.CFG"),
        Path("symbolic-link.INI"), store + "-journal", store + "-queue", store + ".INI"}) {
    SCOPED_TRACE(target.toStdString());
    const bool existed = QFile::exists(target);
    const Result exported = Cli({"export", target});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_TRUE(exported.err.find("is the engine's store") != std::string::npos) << exported.err;
    EXPECT_EQ(QFile::exists(target), existed);
    ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(storeFile.readAll(), stored);
    storeFile.close();
  }
  EXPECT_EQ(Cli({"export", Path("prefix/var/lib/ravelstone/site.INI")}).exitCode, 0);
}

// Blanks at a value's ends show in diff's lines; a quote or a backslash inside is escaped.
TEST_F(InstalledCli, DiffQuotesTheValuesItShows) {
  WriteFile("site.INI", EditedExport({{"THOUSANDSEPARATOR", "THOUSANDSEPARATOR=\" \""},
                                      {"AMSTRING", "AMSTRING=a\"b\\"}}));
  ASSERT_EQ(Cli({"set", "THOUSANDSEPARATOR", "", "AMSTRING", " AM "}).exitCode, 0);
  const Result diff = Cli({"diff", Path("site.INI")});
  EXPECT_EQ(diff.exitCode, 3) << diff.err;
  EXPECT_EQ(diff.out,
            "AMSTRING: \" AM \" -> \"a\\\"b\\\\\"\n"
            "THOUSANDSEPARATOR: \"\" -> \" \"\n");
}

// The installed engine library in this process, found as the installed command line
// finds it.
TEST_F(InstalledCli, OneWalkOfEachNodeGivesTheValuesOfOneWalkForEachValue) {
  const std::string program = Path("prefix/bin/ravelstone-cli").toStdString();
  const auto registry = platform::makeRegistryFile(
      platform::PathBesideProgram(program, RAVELSTONE_REGISTRY_FROM_BIN));
  const auto loader = platform::makeSystemLibraryLoader();
  dbe::EngineLink engine(*loader, *registry);
  auto compare = [&] {
    dbe::NodeWalkingConfigAccess walking(engine);
    for (const settings::CatalogueRow& row : settings::SettingsCatalogue()) {
      const std::string address(row.address);
      EXPECT_EQ(walking.get(address), dbe::GetConfigParam(engine, address)) << address;
    }
    EXPECT_EQ(walking.get("\\SYSTEM\\INIT\\;NOSUCHENTRY"), "");
  };
  compare();  // the default store, made by the first reading

  // Two entries of one name in a node: the later one counts either way.
  sqlite3* db = nullptr;
  const std::string store = Path("prefix/var/lib/ravelstone/DBE32.CFG").toStdString();
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "INSERT INTO entries (parent, position, name, description, is_node, value)"
                         " SELECT parent, position + 1000, name, description, 0, 'later'"
                         " FROM entries WHERE name = 'MEMSIZE'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  compare();
  EXPECT_EQ(dbe::NodeWalkingConfigAccess(engine).get("\\SYSTEM\\INIT\\;MEMSIZE"), "later");
}

TEST_F(InstalledCli, WithoutTheInstallationRecordASecondLineNamesTheFileLookedFor) {
  const QString record = Path("prefix/etc/ravelstone/machine.reg");
  ASSERT_TRUE(QFile::rename(record, Path("machine.reg.away")));
  const Result got = Cli({"get", "MEMSIZE"});
  EXPECT_EQ(got.exitCode, 1);
  EXPECT_EQ(got.err,
            "ravelstone-cli: An error occurred while attempting to initialize the Database Engine "
            "(error $2108)\nravelstone-cli: the installation record " +
                QDir::cleanPath(record).toStdString() + " does not exist.\n");
  const Result imported = Cli({"import", Path("any.INI")});
  EXPECT_EQ(imported.exitCode, 1);
  EXPECT_TRUE(imported.err.starts_with(
      "ravelstone-cli: An error occurred while attempting to initialize the Database Engine "
      "(error $2108); nothing was stored.\n"))
      << imported.err;
}

TEST_F(InstalledCli, ALibraryPlantedInTheWorkingFolderIsNeverLoaded) {
  const std::string installed = Engine().at("MEMSIZE");
  for (const char* planted : {"DBE32.DLL", "dbe32.dll", "Dbe32.Dll"}) {
    SCOPED_TRACE(planted);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(RAVELSTONE_PLANTED_LIBRARY, folder.filePath(planted)));
    const Result result = Cli({"get", "MEMSIZE"}, {{}, {}, folder.path()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, installed + "\n");
    EXPECT_FALSE(QFile::exists(folder.filePath("planted-ran")));
  }
}

}  // namespace
