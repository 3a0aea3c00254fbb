// The installed command line against the installed engine library, each test on a
// fresh install in a temporary prefix, run as a child process with no display.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace {

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Result RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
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

  Result Cli(const QStringList& arguments) {
    return RunProgram(work_.filePath("prefix/bin/ravelstone-cli"), arguments);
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
        {"YEARBIASED", "YEARBIASED=true"},  // not the exact text TRUE: FALSE, as the window
        {"AMSTRING", "AMSTRING=vorm. caf\xE9"},
        {"THOUSANDSEPARATOR", "THOUSANDSEPARATOR=" + std::string(127, 'y')}},
       0,
       "",
       {{"LANGDRIVER", "LATINWE0"},
        {"LOCALSHARE", "TRUE"},
        {"MEMSIZE", "32"},
        {"YEARBIASED", "FALSE"},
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
       "127 characters.\n",
       {}},
      {"last value too long",
       {{"MEMSIZE", "MEMSIZE=32"}, {"THOUSANDSEPARATOR", "THOUSANDSEPARATOR=" + longValue}},
       1,
       "ravelstone-cli: The value of THOUSANDSEPARATOR (System Formats Number Settings) is "
       "longer than 127 characters.\n",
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
      {{"get", "SHAREDMEMLOCATION-NT"}, 2, "Try 'ravelstone-cli --help'.\n"},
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

}  // namespace
