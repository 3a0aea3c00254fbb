// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The installed command line against the installed engine library, run as a child process
// with no display. The cases share one tree, installed once in a temporary prefix, and run
// one after the other; each starts on a store of its own, made afresh as at the first use
// of a new installation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "PageChecksum.h"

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

// What `program` with `arguments` prints with a pseudo-terminal as its standard output,
// the terminal left raw so that every byte reads back as it was written.
std::string RunOnTerminal(const QString& program, const QStringList& arguments) {
  std::vector<std::string> argv = {program.toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    termios raw{};
    ::tcgetattr(STDOUT_FILENO, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("LSAN_OPTIONS", "suppressions=" RAVELSTONE_LSAN_SUPPRESSIONS ":print_suppressions=0",
             1);
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed the terminal
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(terminal);
  ::waitpid(child, nullptr, 0);
  return output;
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

// A file of the installed tree moved aside for one test, and put back when it ends.
class MovedAside {
 public:
  MovedAside(QString file, QString aside) : file_(std::move(file)), aside_(std::move(aside)) {
    moved_ = QFile::rename(file_, aside_);
  }
  ~MovedAside() {
    if (moved_) QFile::rename(aside_, file_);
  }
  MovedAside(const MovedAside&) = delete;
  MovedAside& operator=(const MovedAside&) = delete;
  bool moved() const { return moved_; }

 private:
  QString file_;
  QString aside_;
  bool moved_ = false;
};

class InstalledCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new QTemporaryDir;
    ASSERT_TRUE(tree_->isValid());
    const Result install = RunProgram(
        RAVELSTONE_CMAKE_COMMAND, {"--install", RAVELSTONE_BUILD_DIR, "--prefix", tree_->path()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  // No store and none of the files beside it: the engine makes the store with its
  // defaults at the test's first command, as at a new installation's first use.
  void SetUp() override {
    ASSERT_TRUE(work_.isValid());
    ASSERT_NE(tree_, nullptr);
    const QDir storeFolder(Installed("var/lib/ravelstone"));
    for (const QString& name : storeFolder.entryList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(storeFolder.filePath(name))) << name.toStdString();
  }

  Result Cli(const QStringList& arguments, const Streams& streams = {}) {
    return RunProgram(Installed("bin/ravelstone-cli"), arguments, streams);
  }
  // A file of the shared installed tree.
  static QString Installed(const QString& name) { return tree_->filePath(name); }
  std::map<std::string, std::string> Engine() {
    const Result list = Cli({"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    return Parse(list.out);
  }
  QString Path(const QString& name) const { return work_.filePath(name); }
  // Changes the installed store through SQLite alone, then gives each page its checksum as
  // the engine would have written it: a change of content, not damage.
  static void EditStore(const char* sql) {
    const std::string store = Installed("var/lib/ravelstone/DBE32.CFG").toStdString();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QFile file(QString::fromStdString(store));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    std::string bytes = file.readAll().toStdString();
    enginelib::stampPages(bytes, 4096);
    file.seek(0);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Published again, from the store as it is now, by the next start.
    QFile::remove(Installed("var/lib/ravelstone/published/DBE32.CFG"));
  }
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

  QTemporaryDir work_;  // the test's own files
  static QTemporaryDir* tree_;
};

QTemporaryDir* InstalledCli::tree_ = nullptr;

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
// already sent: the whole command is one engine session, which the failure abandons, so
// none of them is stored. A failure that returned through the engine's last stop would
// store MEMSIZE.
TEST_F(InstalledCli, ImportThatFailsPartWayStoresNothing) {
  ASSERT_EQ(Cli({"list"}).exitCode, 0);  // makes the store
  const std::string before = Cli({"get", "MEMSIZE"}).out;
  WriteFile("site.INI", EditedExport({{"MEMSIZE", "MEMSIZE=77"}, {"AMSTRING", "AMSTRING=vm"}}));
  EditStore("DELETE FROM entries WHERE name = 'PMSTRING'");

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
      // the same words and status as import's for a FALSE/TRUE value that is neither
      {{"set", "LOCALSHARE", "1"},
       1,
       "ravelstone-cli: The value of LOCAL SHARE (System Initialization Settings), key "
       "LOCALSHARE, is '1', not FALSE or TRUE.\n"},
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
       ", LEADINGZERON, THOUSANDSEPARATOR\nTry 'ravelstone-cli --help'.\n"},
      {{"set", "--verbose", "AMSTRING", "-x"},
       2,
       "ravelstone-cli: option '-x' after the operand 'AMSTRING'; options come before the "
       "operands, and a value starting with '-' after '--'\nTry 'ravelstone-cli --help'.\n"},
      {{"-x"}, 2, "ravelstone-cli: unknown option '-x'\nTry 'ravelstone-cli --help'.\n"},
      {{"-vV"},
       2,
       "ravelstone-cli: unknown option '-vV' (short options are given one at a time)\nTry "
       "'ravelstone-cli --help'.\n"},
      {{"export", "/dev/null"},
       1,
       "ravelstone-cli: cannot export to /dev/null: it is not a regular file; give - for "
       "standard output.\n"},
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
  const MovedAside library(Installed("lib/ravelstone/DBE32.DLL"), Path("DBE32.DLL.away"));
  ASSERT_TRUE(library.moved());
  const Result result = Cli({"get", "MEMSIZE"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.out.empty());
  EXPECT_TRUE(result.err.starts_with(
      "ravelstone-cli: An error occurred while attempting to initialize the Database Engine "
      "(error $2108)\nravelstone-cli: $2108 LIBRARY_NOT_FOUND: "))
      << result.err;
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

  // An option after an operand is refused, never answered: the value may have been meant.
  for (const QStringList& arguments :
       {QStringList{"set", "AMSTRING", "-h"}, QStringList{"import", "-", "--help"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Result result = Cli(arguments, {Path("defaults.INI"), {}, Path(".")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find("after the operand"), std::string::npos) << result.err;
  }
  EXPECT_EQ(Engine(), defaults);
  // The summary fits a terminal of 80 columns.
  const Result help = Cli({"--help"});
  std::size_t start = 0;
  while (start < help.out.size()) {
    const std::size_t end = std::min(help.out.find('\n', start), help.out.size());
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
    start = end + 1;
  }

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

// A value may hold an escape sequence that a terminal would act on (here one that would
// set the window's title and one that would clear the screen): to a terminal, get and
// list show it escaped; to a pipe, as it is held.
TEST_F(InstalledCli, ControlCharactersReachATerminalEscaped) {
  const std::string held = "\x1b]0;owned\x07 \x1b[2J\\x";
  ASSERT_EQ(Cli({"set", "AMSTRING", QString::fromStdString(held)}).exitCode, 0);
  const QString program = Installed("bin/ravelstone-cli");
  const std::string shown = "\\033]0;owned\\a \\033[2J\\\\x";

  EXPECT_EQ(RunOnTerminal(program, {"get", "AMSTRING"}), shown + "\n");
  const std::string list = RunOnTerminal(program, {"list"});
  EXPECT_NE(list.find("\nAMSTRING=" + shown + "\n"), std::string::npos) << list;
  EXPECT_EQ(list.find('\x1b'), std::string::npos);
  EXPECT_EQ(Cli({"get", "AMSTRING"}).out, held + "\n");
}

// Root's export to a name in a shared sticky folder (such as /tmp) where another user
// has planted a link to a file of root's is refused, as the kernel refuses to follow such
// a link, and the file is left as it was.
TEST_F(InstalledCli, ExportNeverFollowsALinkAnotherUserPlantedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to plant another user's link";
  const QString shared = Path("shared-tmp");
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::chmod(shared.toLocal8Bit().constData(), 01777), 0);
  const std::string rootsText = "[Init]\r\nLANGDRIVER=root's\r\n";
  WriteFile("root-only.INI", rootsText);
  const QString link = shared + "/site.INI";
  ASSERT_EQ(
      ::symlink(Path("root-only.INI").toLocal8Bit().constData(), link.toLocal8Bit().constData()),
      0);
  ASSERT_EQ(::lchown(link.toLocal8Bit().constData(), 65534, 65534), 0);

  const Result exported = Cli({"export", link});

  EXPECT_EQ(exported.exitCode, 1);
  EXPECT_NE(exported.err.find("Permission denied"), std::string::npos) << exported.err;
  QFile file(Path("root-only.INI"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), rootsText);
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
  const std::string store = Installed("var/lib/ravelstone/DBE32.CFG").toStdString();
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
    // The limit named, and standard input by its name.
    EXPECT_TRUE(result.err.find(": File too large (more than 8 MiB)") != std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("/dev/stdin"), std::string::npos) << result.err;
    if (arguments.last() == "-") {
      EXPECT_NE(result.err.find("cannot read standard input"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(result.out.empty()) << result.out.substr(0, 200);
  }
  EXPECT_EQ(Engine(), before);
}

// The store only the engine writes, under any of its names, and every file in its folder
// or in its published copy's folder, however the path reaches there.
TEST_F(InstalledCli, ExportNeverWritesTheEnginesStoreOrItsFiles) {
  ASSERT_EQ(Cli({"list"}).exitCode, 0);  // makes the store
  const QString store = Installed("var/lib/ravelstone/DBE32.CFG");
  QFile storeFile(store);
  ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
  const QByteArray stored = storeFile.readAll();
  storeFile.close();
  ASSERT_TRUE(QFile::link(store, Path("symbolic-link.INI")));
  ASSERT_TRUE(QFile::link(Installed("var/lib/ravelstone"), Path("store-folder")));
  ASSERT_TRUE(QFile::link(Installed("var/lib/ravelstone/site.INI"), Path("dangling.INI")));
  const auto refused = [&](const QString& target, const std::string& why) {
    SCOPED_TRACE(target.toStdString());
    const bool existed = QFile::exists(target);
    const Result exported = Cli({"export", target});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_TRUE(exported.err.find(why) != std::string::npos) << exported.err;
    EXPECT_EQ(QFile::exists(target), existed);
    ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(storeFile.readAll(), stored);
    storeFile.close();
  };
  for (const QString& target :
       {store, Installed("var/lib/ravelstone/../ravelstone/DBE32.CFG"), Path("symbolic-link.INI"),
        store + "-journal", store + "-queue", store + ".INI",
        Installed("var/lib/ravelstone/site.INI"), Path("store-folder/site.INI"),
        Path("dangling.INI"), Installed("var/lib/ravelstone/published/DBE32.CFG"),
        Installed("var/lib/ravelstone/published/site.INI")}) {
    refused(target, "is in the folder of the engine's store");
  }
  // A second name of the store is the store.
  ASSERT_EQ(::link(QFile::encodeName(store).constData(),
                   QFile::encodeName(Path("hard-link.CFG")).constData()),
            0);
  refused(Path("hard-link.CFG"), "is the engine's store");
  ASSERT_TRUE(QFile::remove(Path("hard-link.CFG")));
  EXPECT_EQ(Cli({"export", Path("site.INI")}).exitCode, 0);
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
  const std::string program = Installed("bin/ravelstone-cli").toStdString();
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
  EditStore(
      "INSERT INTO entries (parent, position, name, description, is_node, value)"
      " SELECT parent, position + 1000, name, description, 0, 'later'"
      " FROM entries WHERE name = 'MEMSIZE'");
  compare();
  EXPECT_EQ(dbe::NodeWalkingConfigAccess(engine).get("\\SYSTEM\\INIT\\;MEMSIZE"), "later");
}

TEST_F(InstalledCli, WithoutTheInstallationRecordALastLineNamesTheFileLookedFor) {
  const QString record = Installed("etc/ravelstone/machine.reg");
  const MovedAside away(record, Path("machine.reg.away"));
  ASSERT_TRUE(away.moved());
  const Result got = Cli({"get", "MEMSIZE"});
  EXPECT_EQ(got.exitCode, 1);
  EXPECT_TRUE(got.err.starts_with(
      "ravelstone-cli: An error occurred while attempting to initialize the Database Engine "
      "(error $2108)\n"))
      << got.err;
  EXPECT_TRUE(got.err.ends_with("\nravelstone-cli: the installation record " +
                                QDir::cleanPath(record).toStdString() + " does not exist.\n"))
      << got.err;
  // import reads and checks its file before it starts the engine; the last line still
  // names the record.
  const Result imported = Cli({"import", Path("any.INI")});
  EXPECT_EQ(imported.exitCode, 1);
  EXPECT_TRUE(imported.err.starts_with("ravelstone-cli: cannot read " +
                                       Path("any.INI").toStdString() +
                                       ": No such file or directory; nothing was stored.\n"))
      << imported.err;
  EXPECT_TRUE(imported.err.ends_with("\nravelstone-cli: the installation record " +
                                     QDir::cleanPath(record).toStdString() + " does not exist.\n"))
      << imported.err;
}

// A key the file holds under another section is named with that section; one reading of
// the file finds it, standard input as well.
TEST_F(InstalledCli, AKeyInAnotherSectionIsNamedWithItsSection) {
  std::string text = EditedExport({{"MEMSIZE", ""}});
  const std::size_t table = text.find("[Table]\r\n");
  ASSERT_NE(table, std::string::npos);
  text.insert(table + 9, "MEMSIZE=16\r\n");
  WriteFile("wrongsec.INI", text);
  for (const auto& [arguments, input] :
       {std::pair{QStringList{"import", Path("wrongsec.INI")}, QString()},
        std::pair{QStringList{"diff", "-"}, Path("wrongsec.INI")}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Result result = Cli(arguments, {input, {}, {}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, testing::HasSubstr(" lacks MEMSIZE (under [Table], not [Init])"));
  }
}

// Each broken installation gives the window's message unchanged, then the status's name and
// meaning, the cause the program knows and what to do; always status 1.
TEST_F(InstalledCli, BrokenInstallationsExplainThemselves) {
  const QString registry = Installed("etc/ravelstone/machine.reg");
  const QString library = Installed("lib/ravelstone/DBE32.DLL");
  const QString storeFolder = Installed("var/lib/ravelstone");
  const QString store = storeFolder + "/DBE32.CFG";
  QFile registryFile(registry);
  ASSERT_TRUE(registryFile.open(QIODevice::ReadOnly));
  const std::string registryText = registryFile.readAll().toStdString();
  registryFile.close();
  const auto writeRegistry = [&](const std::string& text) {
    QFile::remove(registry);
    QFile file(registry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  };
  const auto withDllPath = [&](const std::string& dllPath) {
    std::string text = registryText;
    const std::size_t line = text.find("\"DLLPATH\"=");
    text.replace(line, text.find('\n', line) - line, "\"DLLPATH\"=\"" + dllPath + "\"");
    writeRegistry(text);
  };
  const std::string installedFolder = Installed("lib/ravelstone").toStdString();
  const std::string dllPathLine = std::to_string(
      1 + std::count(
              registryText.begin(),
              registryText.begin() + static_cast<std::ptrdiff_t>(registryText.find("\"DLLPATH\"=")),
              '\n'));
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    bool asOtherUser;  // run as a user who is not root
    const char* status;
    const char* name;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"registry garbage", [&] { writeRegistry("garbage\n"); }, false, "3E01", "STORE_NO_REGISTRY",
       registry.toStdString() + ":1: not a registry file"},
      {"registry empty", [&] { writeRegistry(""); }, false, "3E01", "STORE_NO_REGISTRY",
       registry.toStdString() + ":1: "},
      {"registry unreadable", [&] { QFile::setPermissions(registry, {}); }, true, "3E01",
       "STORE_NO_REGISTRY", registry.toStdString() + ": cannot be read: Permission denied"},
      {"registry a folder",
       [&] {
         QFile::remove(registry);
         QDir().mkpath(registry);
       },
       false, "3E01", "STORE_NO_REGISTRY",
       registry.toStdString() + ": a folder, not a registry file"},
      {"library missing", [&] { QFile::remove(library); }, false, "2108", "LIBRARY_NOT_FOUND",
       "DBE32.DLL: no such file in " + installedFolder},
      {"library corrupt",
       [&] {
         QFile::remove(library);
         QFile corrupt(library);
         ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
         corrupt.write(std::string(4096, 'x').c_str(), 4096);
       },
       false, "2109", "LIBRARY_LOAD_FAILED", library.toStdString() + ": "},
      {"library unreadable", [&] { QFile::setPermissions(library, {}); }, true, "2109",
       "LIBRARY_LOAD_FAILED",
       library.toStdString() + ": cannot open shared object file: "
                               "Permission denied"},
      {"library's dependency missing",
       [&] {
         QFile::remove(library);
         QFile::copy(RAVELSTONE_DEPENDENT_LIBRARY, library);
       },
       false, "2109", "LIBRARY_LOAD_FAILED", "ravelstone-fixture-dependency"},
      {"relative DLLPATH, a library planted in the working folder",
       [&] { withDllPath("/nonexistent;lib;."); }, false, "2108", "LIBRARY_NOT_FOUND",
       "DLLPATH's folder 'lib' is not an absolute path and was passed over; DLLPATH's folder "
       "'.' is not an absolute path and was passed over"},
      {"DLLPATH's closing quotation mark missing",
       [&] {
         std::string text = registryText;
         const std::size_t line = text.find("\"DLLPATH\"=");
         text.replace(line, text.find('\n', line) - line, "\"DLLPATH\"=\"" + installedFolder);
         writeRegistry(text);
       },
       false, "2108", "LIBRARY_NOT_FOUND",
       registry.toStdString() + ":" + dllPathLine +
           ": the data of \"DLLPATH\" has no closing quotation mark"},
      {"no store yet, and a user who may not make it nor reach the service",
       [&] { QFile::remove(store); }, true, "3E11", "SERVICE_UNREACHABLE",
       "no configuration service answers on the system bus for the store " + store.toStdString()},
  };
  const bool root = ::geteuid() == 0;
  // A user who is not root must reach the tree; root, as the other user, too.
  ::chmod(Installed("").toLocal8Bit().constData(), 0755);
  QFile::copy(Installed("lib/ravelstone/DBE32.DLL"), Path("DBE32.DLL.kept"));
  QTemporaryDir planted;
  ASSERT_TRUE(planted.isValid());
  ASSERT_TRUE(QFile::copy(RAVELSTONE_PLANTED_LIBRARY, planted.filePath("DBE32.DLL")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Cli({"list"}).exitCode, 0);  // the installation is sound before, with its store
    c.breakIt();
    const std::string message =
        std::string(
            "ravelstone-cli: An error occurred while attempting to initialize the "
            "Database Engine (error $") +
        c.status + ")\n";
    const Streams inPlanted{{}, {}, planted.path()};
    const Result result =
        c.asOtherUser ? (root ? RunProgram("setpriv",
                                           {"--reuid=65534", "--regid=65534", "--clear-groups",
                                            Installed("bin/ravelstone-cli"), "get", "MEMSIZE"},
                                           inPlanted)
                              : Cli({"get", "MEMSIZE"}, inPlanted))
                      : Cli({"get", "MEMSIZE"}, inPlanted);
    if (c.asOtherUser && !root && c.status == std::string("3E11")) {
      // a user who is not root owns this tree and may make the store
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_TRUE(result.out.empty());
      EXPECT_TRUE(result.err.starts_with(message)) << result.err;
      EXPECT_THAT(result.err, testing::HasSubstr(message + "ravelstone-cli: $" + c.status + " " +
                                                 c.name + ": "));
      EXPECT_THAT(result.err, testing::HasSubstr("\nravelstone-cli: Cause: "));
      EXPECT_THAT(result.err, testing::HasSubstr(c.cause));
      EXPECT_THAT(result.err, testing::HasSubstr("\nravelstone-cli: What to do: "));
      // the record is there, if broken: never reported as missing
      EXPECT_THAT(result.err, testing::Not(testing::HasSubstr("installation record /")));
    }
    EXPECT_FALSE(QFile::exists(planted.filePath("planted-ran")));
    // repaired for the next case
    QFile::setPermissions(
        registry, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QDir(registry).removeRecursively();
    writeRegistry(registryText);
    QFile::remove(library);
    ASSERT_TRUE(QFile::copy(Path("DBE32.DLL.kept"), library));
  }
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

// A group whose member may change the store, and that member, made for one test and
// removed after it.
class StoreGroupMember {
 public:
  StoreGroupMember()
      : group_(QString("rvh%1").arg(::getpid())), user_(QString("rvhm%1").arg(::getpid())) {
    made_ = RunProgram("groupadd", {group_}).exitCode == 0 &&
            RunProgram("useradd",
                       {"--no-create-home", "--gid", group_, "--shell", "/usr/sbin/nologin", user_})
                    .exitCode == 0;
  }
  ~StoreGroupMember() {
    RunProgram("userdel", {user_});
    RunProgram("groupdel", {group_});
  }
  StoreGroupMember(const StoreGroupMember&) = delete;
  StoreGroupMember& operator=(const StoreGroupMember&) = delete;

  bool made() const { return made_; }
  QString group() const { return group_; }
  QString user() const { return user_; }
  // `program` with `arguments`, run as the member.
  Result Run(const QString& program, const QStringList& arguments) const {
    return RunProgram("setpriv", QStringList{"--reuid", user_, "--regid", group_, "--init-groups",
                                             "--", program} +
                                     arguments);
  }

 private:
  QString group_;
  QString user_;
  bool made_ = false;
};

std::string ThisUser() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::getuid());
}

// The history's text lines, each without its time: "SESSION USER PROGRAM KEY: OLD -> NEW".
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    const std::size_t time = line.find(' ');
    const std::size_t user = line.find(' ', time + 1);
    lines.push_back(line.substr(0, time) + line.substr(user));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST_F(InstalledCli, LogShowsEveryUsersSessionsNewestFirst) {
  ASSERT_EQ(Cli({"set", "localshare", "true"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "memsize", "64"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "memsize", "64"}).exitCode, 0);  // changes nothing: no entry
  const std::string me = ThisUser();
  EXPECT_EQ(LogLines(Cli({"log"}).out),
            (std::vector<std::string>{"2 " + me + " ravelstone-cli MEMSIZE: 32 -> 64",
                                      "1 " + me + " ravelstone-cli LOCALSHARE: FALSE -> TRUE"}));
  EXPECT_EQ(LogLines(Cli({"log", "-n", "1"}).out),
            std::vector<std::string>{"2 " + me + " ravelstone-cli MEMSIZE: 32 -> 64"});
  EXPECT_EQ(LogLines(Cli({"log", "LocalShare"}).out),
            std::vector<std::string>{"1 " + me + " ravelstone-cli LOCALSHARE: FALSE -> TRUE"});
  EXPECT_EQ(Cli({"log", "-n", "0"}).exitCode, 2);
  EXPECT_EQ(Cli({"log", "NOSUCHKEY"}).exitCode, 2);

  if (::geteuid() != 0) GTEST_SKIP() << "a group member is made by root only";
  StoreGroupMember member;
  ASSERT_TRUE(member.made());
  // The installed store's folder and its files given to that user, who then writes the
  // store itself, as the service's user does in a system installation.
  const QString folder = Installed("var/lib/ravelstone");
  // The folder is the shared tree's: given back to root when the test ends.
  struct FolderGivenBack {
    QString folder;
    ~FolderGivenBack() { RunProgram("chown", {"-R", "root:root", folder}); }
  } givenBack{folder};
  ASSERT_EQ(RunProgram("chown", {"-R", member.user() + ":" + member.group(), folder}).exitCode, 0);
  ASSERT_EQ(RunProgram("chmod", {"0755", Installed("")}).exitCode, 0);
  const QString cli = Installed("bin/ravelstone-cli");
  const Result changed = member.Run(cli, {"set", "maxbufsize", "1024"});
  ASSERT_EQ(changed.exitCode, 0) << changed.err;
  const Result json = member.Run(cli, {"log", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const QJsonArray sessions = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
  ASSERT_EQ(sessions.size(), 3) << json.out;
  const QJsonObject newest = sessions[0].toObject();
  EXPECT_EQ(newest["session"].toInt(), 3);
  EXPECT_EQ(newest["user"].toString(), member.user());
  EXPECT_EQ(newest["program"].toString(), "ravelstone-cli");
  const QJsonObject change = newest["changes"].toArray()[0].toObject();
  EXPECT_EQ(change["key"].toString(), "MAXBUFSIZE");
  EXPECT_EQ(change["node"].toString(), "\\SYSTEM\\INIT\\");
  EXPECT_EQ(change["old"].toString(), "4096");
  EXPECT_EQ(change["new"].toString(), "1024");
  EXPECT_EQ(sessions[1].toObject()["user"].toString().toStdString(), me);
  EXPECT_EQ(LogLines(Cli({"log", "-n", "1"}).out),
            std::vector<std::string>{"3 " + member.user().toStdString() +
                                     " ravelstone-cli MAXBUFSIZE: 4096 -> 1024"});
}

TEST_F(InstalledCli, RevertRestoresASessionRefusesAfterALaterChangeAndIsRecorded) {
  ASSERT_EQ(Cli({"set", "memsize", "64"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "memsize", "128"}).exitCode, 0);
  ASSERT_EQ(Cli({"set", "localshare", "true"}).exitCode, 0);

  const Result refused = Cli({"revert", "1"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("MEMSIZE changed since session 1 (--force reverts all the same); "
                             "nothing was stored.\n"),
            std::string::npos)
      << refused.err;
  // Said once.
  EXPECT_EQ(refused.err.find("nothing was stored"), refused.err.rfind("nothing was stored"))
      << refused.err;
  EXPECT_EQ(Engine()["MEMSIZE"], "128");

  const Result reverted = Cli({"revert", "2"});
  EXPECT_EQ(reverted.exitCode, 0) << reverted.err;
  EXPECT_EQ(reverted.out, "reverted session 2 as session 4\n");
  EXPECT_EQ(Engine()["MEMSIZE"], "64");
  const std::string me = ThisUser();
  EXPECT_EQ(LogLines(Cli({"log", "-n", "1"}).out),
            std::vector<std::string>{"4 " + me + " ravelstone-cli MEMSIZE: 128 -> 64"});

  const Result forced = Cli({"revert", "--force", "1"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(Engine()["MEMSIZE"], "32");
  EXPECT_EQ(Engine()["LOCALSHARE"], "TRUE");  // another session's change stays

  const Result missing = Cli({"revert", "99"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("the history holds no session 99"), std::string::npos) << missing.err;
  EXPECT_EQ(Cli({"revert", "x"}).exitCode, 2);
}

}  // namespace

namespace {

// Whether `text` holds no byte a terminal would take as a command: no C0 control but the
// line breaks, no DEL, no character U+0080 to U+009F.
bool NothingCommandsATerminal(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return false;
  }
  return true;
}

QJsonObject JsonObject(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// A history bound of the wrong type, which the engine passes over, is told where the
// history is used; a sound one is not.
TEST_F(InstalledCli, AWronglyTypedHistorySizeIsNamed) {
  const QString registry = Installed("etc/ravelstone/machine.reg");
  QFile file(registry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string sound = file.readAll().toStdString();
  file.close();
  const std::size_t line = sound.find("\"CONFIGFILE01\"=");
  ASSERT_NE(line, std::string::npos);
  const std::size_t lineEnd = sound.find('\n', line) + 1;
  const auto writeRegistry = [&](const std::string& text) {
    QFile::remove(registry);
    QFile out(registry);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
  };
  const struct {
    std::string line, told;
  } cases[] = {
      {"\"HISTORYSIZE\"=\"3\"\n",
       "ravelstone-cli: HISTORYSIZE in the installation record is a string, not a dword; the "
       "engine passes it over and keeps its default number of sessions.\n"},
      {"\"HISTORYSIZE\"=dword:xyz\n", ": the data of \"HISTORYSIZE\" is not a dword"},
      {"\"HISTORYSIZE\"=dword:00000003\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = sound;
    text.insert(lineEnd, c.line);
    writeRegistry(text);
    const Result log = Cli({"log"});
    EXPECT_EQ(log.exitCode, 0) << log.err;
    if (c.told.empty()) {
      EXPECT_EQ(log.err, "");
    } else {
      EXPECT_NE(log.err.find(c.told), std::string::npos) << log.err;
      EXPECT_EQ(log.err.find("HISTORYSIZE"), log.err.rfind("HISTORYSIZE")) << log.err;
    }
  }
  writeRegistry(sound);
}

}  // namespace

// Values a member may store to attack whoever reads them on a terminal: every output for
// a person shows them escaped, with blanks at their ends shown; every --json answer and
// every file holds them exactly.
TEST_F(InstalledCli, HostileValuesReachATerminalEscapedAndJsonAndFilesExactly) {
  const std::string hostile[] = {
      "\x1b]0;owned\x07",  // OSC: retitles the window
      "\x1b[2J\x1b[H",     // CSI: clears the screen
      "\xC2\x9B"
      "31mred",  // CSI as one C1 character
      "\xC2\x9D"
      "0;x\x07",  // OSC as one C1 character
      "a\x7f"
      "b",             // DEL
      " both ends\t",  // blanks at its ends
      "\"quoted\"",    // looks quoted already
      "in\"side\\",    // a quotation mark and a backslash inside
  };
  const QString program = Installed("bin/ravelstone-cli");
  for (const std::string& value : hostile) {
    SCOPED_TRACE(::testing::PrintToString(value));
    const QString given = QString::fromStdString(value);
    ASSERT_EQ(Cli({"set", "--", "AMSTRING", given}).exitCode, 0);
    WriteFile("other.INI", EditedExport({{"AMSTRING", "AMSTRING=other"}}));
    const std::vector<QStringList> commands = {
        {"get", "AMSTRING"},
        {"list"},
        {"log", "-n", "1"},
        {"export", "-"},
        {"diff", Path("other.INI")},
        {"set", "LOCALSHARE", given},  // refused: the message quotes the value
        {"set", "--expect", "AMSTRING=x", "AMSTRING", "y"},  // refused, naming the value
    };
    for (const QStringList& arguments : commands) {
      SCOPED_TRACE(arguments.join(' ').toStdString());
      const std::string shown = RunOnTerminal(program, arguments);
      EXPECT_FALSE(shown.empty());
      EXPECT_TRUE(NothingCommandsATerminal(shown)) << ::testing::PrintToString(shown);
    }
    const std::string got = RunOnTerminal(program, {"get", "AMSTRING"});
    const bool blankOrQuoteFirst = value.front() == ' ' || value.front() == '"';
    EXPECT_EQ(got.front() == '"', blankOrQuoteFirst) << got;

    // Exactly, as JSON and in files.
    EXPECT_EQ(JsonObject(Cli({"list", "--json"}).out)["AMSTRING"].toString().toStdString(), value);
    ASSERT_EQ(Cli({"export", Path("site.INI")}).exitCode, 0);
    ASSERT_EQ(Cli({"set", "AMSTRING", "other"}).exitCode, 0);
    const QJsonArray changes =
        JsonObject(Cli({"diff", "--json", Path("site.INI")}).out)["changes"].toArray();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].toObject()["file"].toString().toStdString(), value);
    const QJsonObject log =
        QJsonDocument::fromJson(QByteArray::fromStdString(Cli({"log", "--json", "-n", "1"}).out))
            .array()[0]
            .toObject();
    EXPECT_EQ(log["changes"].toArray()[0].toObject()["old"].toString().toStdString(), value);
    EXPECT_EQ(Cli({"get", "AMSTRING"}).out, "other\n");  // to a pipe, as held
  }
}

// set --json and import --json answer with what changed and the history session that
// holds it; an unchanged set stores nothing; --check stores nothing whatever it finds.
TEST_F(InstalledCli, SetAndImportAnswerInJsonWithTheirHistorySession) {
  std::string langDriver = Cli({"get", "LANGDRIVER"}).out;
  langDriver.pop_back();  // its line break
  const Result set = Cli({"set", "--json", "MEMSIZE", "34", "LANGDRIVER",
                          QString::fromStdString(langDriver), "LOCALSHARE", "true"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  const QJsonObject stored = JsonObject(set.out);
  EXPECT_TRUE(stored["stored"].toBool());
  const QJsonArray changed = stored["changed"].toArray();
  ASSERT_EQ(changed.size(), 2) << set.out;  // LANGDRIVER held "" already
  // in catalogue order, whatever the order given
  EXPECT_EQ(changed[0].toObject()["key"].toString(), "LOCALSHARE");
  EXPECT_EQ(changed[0].toObject()["old"].toString(), "FALSE");
  EXPECT_EQ(changed[0].toObject()["new"].toString(), "TRUE");
  EXPECT_EQ(changed[1].toObject()["key"].toString(), "MEMSIZE");
  EXPECT_EQ(changed[1].toObject()["old"].toString(), "32");
  EXPECT_EQ(changed[1].toObject()["new"].toString(), "34");
  const QJsonArray log =
      QJsonDocument::fromJson(QByteArray::fromStdString(Cli({"log", "--json"}).out)).array();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(stored["session"].toInt(), log[0].toObject()["session"].toInt());

  EXPECT_EQ(Cli({"set", "--json", "MEMSIZE", "34"}).out,
            "{\"stored\": false, \"changed\": [], \"session\": null}\n");
  EXPECT_EQ(Cli({"set", "--check", "--json", "MEMSIZE", "40"}).out,
            "{\"stored\": false, \"changed\": [{\"key\": \"MEMSIZE\", \"old\": \"34\", \"new\": "
            "\"40\"}], \"session\": null}\n");
  const Result refused = Cli({"set", "--check", "--json", "LOCALSHARE", "maybe"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("maybe"), std::string::npos) << refused.err;
  EXPECT_EQ(Cli({"get", "MEMSIZE"}).out, "34\n");

  WriteFile("site.INI", EditedExport({{"MEMSIZE", "MEMSIZE=35"}}));
  const QJsonObject imported = JsonObject(Cli({"import", "--json", Path("site.INI")}).out);
  EXPECT_TRUE(imported["stored"].toBool());
  ASSERT_EQ(imported["changed"].toArray().size(), 1);
  EXPECT_EQ(imported["session"].toInt(), log[0].toObject()["session"].toInt() + 1);
  EXPECT_EQ(Cli({"diff", "--json", Path("site.INI")}).out, "{\"changes\": []}\n");
}

// --expect: the change goes ahead only while the value is the one expected; otherwise it
// is refused, naming the key and who changed it, and nothing is stored.
TEST_F(InstalledCli, AnExpectationThatNoLongerHoldsRefusesTheChange) {
  ASSERT_EQ(Cli({"set", "MEMSIZE", "34"}).exitCode, 0);
  const Result held = Cli({"set", "--expect", "MEMSIZE=34", "MEMSIZE", "50", "MODE", "1"});
  EXPECT_EQ(held.exitCode, 0) << held.err;
  const Result refused = Cli({"set", "--expect", "memsize=34", "MODE", "2"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("MEMSIZE is '50'"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("changed by " + ThisUser()), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("session 2"), std::string::npos) << refused.err;
  EXPECT_EQ(Cli({"get", "MODE"}).out, "1\n");
}

// get and list walk a node through the engine's cursor, keeping only what they print: the
// same output with 100,000 other entries in the node, and the later of two entries of one
// name, as before.
TEST_F(InstalledCli, ALongNodeAndADuplicateEntryReadAsBefore) {
  const std::string list = Cli({"list"}).out;
  const std::string json = Cli({"list", "--json"}).out;
  EditStore(
      "INSERT INTO entries (parent, position, name, description, is_node, value)"
      " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
      " SELECT (SELECT parent FROM entries WHERE name = 'MEMSIZE'), 1000000 + i,"
      " 'EXTRA' || i, '', 0, 'x' FROM n");
  EXPECT_EQ(Cli({"list"}).out, list);
  EXPECT_EQ(Cli({"list", "--json"}).out, json);
  EXPECT_EQ(Cli({"get", "MEMSIZE"}).out, "32\n");
  EditStore(
      "INSERT INTO entries (parent, position, name, description, is_node, value)"
      " SELECT parent, position + 2000000, name, description, 0, 'later'"
      " FROM entries WHERE name = 'MEMSIZE'");
  EXPECT_EQ(Cli({"get", "MEMSIZE"}).out, "later\n");
  EXPECT_EQ(Parse(Cli({"list"}).out)["MEMSIZE"], "later");
}

namespace {

// With DLLPATH naming no folder that holds the library, the standard search is made; an
// empty or relative folder of LD_LIBRARY_PATH ("/usr/lib:" is what "X=/usr/lib:$X" gives)
// would be the working folder, and a library planted there never runs.
TEST_F(InstalledCli, ALibraryPathFolderThatIsTheWorkingFolderIsPassedOver) {
  const QString registry = Installed("etc/ravelstone/machine.reg");
  QFile file(registry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string sound = file.readAll().toStdString();
  file.close();
  std::string broken = sound;
  const std::size_t line = broken.find("\"DLLPATH\"=");
  ASSERT_NE(line, std::string::npos);
  broken.replace(line, broken.find('\n', line) - line, "\"DLLPATH\"=\"/nonexistent/\"");
  const auto writeRegistry = [&](const std::string& text) {
    QFile::remove(registry);
    QFile out(registry);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
  };
  writeRegistry(broken);
  QTemporaryDir planted;
  ASSERT_TRUE(planted.isValid());
  ASSERT_TRUE(QFile::copy(RAVELSTONE_PLANTED_LIBRARY, planted.filePath("DBE32.DLL")));
  const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
  const bool wasSet = qEnvironmentVariableIsSet("LD_LIBRARY_PATH");
  for (const char* list : {"/usr/lib:", ":/usr/lib", "/usr/lib::/lib", "."}) {
    SCOPED_TRACE(list);
    qputenv("LD_LIBRARY_PATH", list);
    const Result result = Cli({"get", "MEMSIZE"}, {{}, {}, planted.path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, testing::HasSubstr("$2108 LIBRARY_NOT_FOUND"));
    EXPECT_THAT(result.err, testing::HasSubstr("was passed over"));
    EXPECT_FALSE(QFile::exists(planted.filePath("planted-ran")));
  }
  if (wasSet)
    qputenv("LD_LIBRARY_PATH", saved);
  else
    qunsetenv("LD_LIBRARY_PATH");
  writeRegistry(sound);
}

}  // namespace
