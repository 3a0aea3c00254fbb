// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConfigAccess.h"
#include "Exceptions.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "SettingValues.h"
#include "Transfers.h"

namespace {

using settings::CatalogueRow;

// Records what reaches the engine.
class RecordingConfig : public dbe::ConfigAccess {
 public:
  std::map<std::string, std::string> values;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string get(const std::string& address) override { return values[address]; }
  void set(const std::string& address, const std::string& value) override {
    sets.emplace_back(address, value);
    values[address] = value;
  }
};

const CatalogueRow& Row(const char* key) { return *settings::FindByKey(key); }

// Every row holds a short value but the one under test.
settings::ValueTable ValuesWith(const CatalogueRow& changed, const std::string& value) {
  settings::ValueTable values;
  for (const CatalogueRow& row : settings::SettingsCatalogue()) values.show(row, "1");
  values.show(changed, value);
  return values;
}

// The single-byte text of `text` (UTF-8), read by the toolkit.
std::string Latin1(const std::string& text) {
  return QString::fromStdString(text).toLatin1().toStdString();
}

struct CheckCase {
  const char* key;
  std::string value;          // UTF-8
  std::string engineRefusal;  // empty: stored
  std::string fileRefusal;    // empty: written
};

const std::string kTooLong = " is longer than 127 characters";
const std::string kNoSingleByte = " holds a character that cannot be stored as single-byte text";
const std::string kLineBreak = " holds a line break";

const std::vector<CheckCase> kCheckCases = {
    {"LANGDRIVER", std::string(127, 'a'), "", ""},
    {"LANGDRIVER", std::string(128, 'a'), kTooLong, ""},
    {"THOUSANDSEPARATOR", std::string(127, 'a'), "", ""},
    {"THOUSANDSEPARATOR", std::string(128, 'a'), kTooLong, ""},
    // single-byte above ASCII: 127 characters, 254 bytes of UTF-8
    {"THOUSANDSEPARATOR", QString(127, QChar(0xE9)).toStdString(), "", ""},
    {"THOUSANDSEPARATOR", QString(128, QChar(0xE9)).toStdString(), kTooLong, ""},
    {"LANGDRIVER", "DB\xC5\x81", kNoSingleByte, kNoSingleByte},
    {"THOUSANDSEPARATOR", "\xE2\x80\xAF", kNoSingleByte, kNoSingleByte},
    {"AMSTRING", "\xF0\x9F\x98\x80", kNoSingleByte, kNoSingleByte},  // beyond U+FFFF
    {"MODE", "0\n1", kLineBreak, kLineBreak},                        // no value holds a line break
    {"THOUSANDSEPARATOR", "x\r", kLineBreak, kLineBreak},
};

TEST(ValuesToEngine, EveryValueIsCheckedBeforeTheFirstIsStored) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    const CatalogueRow& row = Row(c.key);
    RecordingConfig config;
    const settings::Rows rows = settings::EngineTransferRows(false);
    if (c.engineRefusal.empty()) {
      settings::ValuesToEngine(config, rows, ValuesWith(row, c.value));
      ASSERT_EQ(config.sets.size(), 26u);
      EXPECT_EQ(config.values[std::string(row.address)], Latin1(c.value));
      continue;
    }
    try {
      settings::ValuesToEngine(config, rows, ValuesWith(row, c.value));
      ADD_FAILURE() << "stored";
    } catch (const dbe::EDatabaseError& e) {
      EXPECT_EQ(e.message(), "The value of " + settings::SettingName(row) + c.engineRefusal);
    }
    EXPECT_TRUE(config.sets.empty());
  }
}

TEST(ValuesToFile, EveryValueIsCheckedBeforeTheFirstIsWritten) {
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("ravelstone.INI").toStdString();
    const CatalogueRow& row = Row(c.key);
    if (c.fileRefusal.empty()) {
      settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                             ValuesWith(row, c.value));
      EXPECT_EQ(profile->readString(path, std::string(row.section), std::string(row.key), ""),
                Latin1(c.value));
      continue;
    }
    try {
      settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                             ValuesWith(row, c.value));
      ADD_FAILURE() << "written";
    } catch (const dbe::EDatabaseError& e) {
      EXPECT_EQ(e.message(), "The value of " + settings::SettingName(row) + c.fileRefusal);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  }
}

// The message shows the name as the file system's text, a byte that is no UTF-8 as
// U+FFFD; its single-byte form has a "?" for each UTF-16 unit without one.
TEST(ValuesToFile, AFolderNameOutsideAsciiReadsAsTheFileSystemsText) {
  const struct {
    std::string folder;  // the file system's bytes
    std::string shown;   // UTF-8
    std::string singleByte;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xE9"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80", "???"},
      {"caf\xE9", "caf\xEF\xBF\xBD", "caf?"},
  };
  QTemporaryDir folder;
  const std::string base = folder.path().toStdString() + "/";
  const std::string reason = ": " + QString::fromLocal8Bit(std::strerror(ENOENT)).toStdString();
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    try {
      settings::ValuesToFile(*profile, base + c.folder + "/x.INI", settings::FileTransferRows(),
                             settings::ValueTable());
      ADD_FAILURE() << "written";
    } catch (const dbe::EIniFileException& e) {
      EXPECT_EQ(settings::DisplayText(settings::MessageText(e)),
                "Unable to write to " + base + c.shown + "/x.INI" + reason + ".");
      EXPECT_EQ(e.message(), "Unable to write to " + base + c.singleByte + "/x.INI" + reason);
    }
  }
}

TEST(FileToValues, MissingKeysReadAsErrorAndAreNamed) {
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("site.INI").toStdString();
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  ASSERT_TRUE(profile->writeString(path, "Init", "MEMSIZE", ""));
  ASSERT_TRUE(profile->writeString(path, "Init", "LOCALSHARE", "true"));
  ASSERT_TRUE(profile->writeString(path, "Date", "MODE", "ERROR"));
  const settings::Rows rows{&Row("LOCALSHARE"), &Row("MEMSIZE"), &Row("MINBUFSIZE"), &Row("MODE"),
                            &Row("SECONDS")};

  settings::ValueTable values;
  settings::FileToValues(*profile, path, rows, values);
  EXPECT_EQ(values.value(Row("LOCALSHARE")), "FALSE");  // only the exact text TRUE is TRUE
  EXPECT_EQ(values.value(Row("MEMSIZE")), "");
  EXPECT_EQ(values.value(Row("MINBUFSIZE")), "ERROR");
  EXPECT_EQ(values.value(Row("SECONDS")), "FALSE");
  // a present key, even an empty one or one holding "ERROR", is not missing
  EXPECT_EQ(settings::KeysMissing(rows, settings::ReadFileKeys(*profile, path, rows)),
            (std::vector<std::string>{"MINBUFSIZE", "SECONDS"}));
}

// Writes `text` to a new file in `folder` and gives its path.
std::string FileWith(const QTemporaryDir& folder, const char* name, const std::string& text) {
  const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qsizetype>(text.size()));
  return path.toStdString();
}

// How a settings file's bytes read as text: single-byte text, or UTF-8 after the UTF-8
// byte-order mark; a NUL byte stays in the value for the checks to refuse.
TEST(ReadFileKeys, ReadsSingleByteTextOrUtf8AfterItsMarkAndKeepsNul) {
  const struct {
    const char* what;
    std::string text;
    std::string langDriver;  // UTF-8
  } cases[] = {
      {"single-byte", "[Init]\r\nLANGDRIVER=DB\xE9WIN\r\n", "DB\xC3\xA9WIN"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Init]\r\nLANGDRIVER=DB\xC3\xA9WIN\r\n",
       "DB\xC3\xA9WIN"},
      {"UTF-8 beyond single-byte", "\xEF\xBB\xBF[Init]\nLANGDRIVER=\xE2\x80\x89\n", "\xE2\x80\x89"},
      {"UTF-8 without its mark is single-byte", "[Init]\nLANGDRIVER=\xC3\xA9\n",
       "\xC3\x83\xC2\xA9"},
      {"ill-formed UTF-8 after the mark", "\xEF\xBB\xBF[Init]\nLANGDRIVER=a\xE9z\xC3\n",
       "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
      {"a NUL byte", std::string("[Init]\nLANGDRIVER=ab\0cd\n", 23), std::string("ab\0cd", 5)},
  };
  const settings::Rows rows{&Row("LANGDRIVER"), &Row("MODE")};
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    const settings::FileKeys keys =
        settings::ReadFileKeys(*profile, FileWith(folder, "site.INI", c.text), rows);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], c.langDriver);
    EXPECT_EQ(keys[1], std::nullopt);
  }
}

// The reader takes the whole set from one read, so a pipe serves as well as a file:
// standard input and the descriptor path a shell's process substitution gives.
TEST(ReadFileKeys, ReadsAPipeOnStandardInputOrByItsDescriptorPath) {
  const std::string text = "[Init]\nLANGDRIVER=piped\n[Date]\nMODE=0\n";
  const settings::Rows rows{&Row("LANGDRIVER"), &Row("MODE")};
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const bool onStandardInput : {true, false}) {
    SCOPED_TRACE(onStandardInput ? "/dev/stdin" : "/dev/fd/N");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    const int savedInput = ::dup(STDIN_FILENO);
    if (onStandardInput) ::dup2(ends[0], STDIN_FILENO);
    const std::string path = onStandardInput ? "/dev/stdin" : "/dev/fd/" + std::to_string(ends[0]);
    const settings::FileKeys keys = settings::ReadFileKeys(*profile, path, rows);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(ends[0]);
    EXPECT_EQ(keys, (settings::FileKeys{"piped", "0"}));
  }
}

TEST(ReadFileKeys, AFileThatCannotBeReadSaysWhy) {
  QTemporaryDir folder;
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {QDir(folder.path()).filePath("absent.INI").toStdString(), ENOENT},
      {folder.path().toStdString(), EISDIR},
  };
  for (const auto& c : cases) {
    try {
      settings::ReadFileKeys(*profile, c.path, settings::FileTransferRows());
      ADD_FAILURE() << "read " << c.path;
    } catch (const settings::SettingsFileReadError& e) {
      EXPECT_EQ(settings::MessageText(e),
                "cannot read " + c.path + ": " +
                    QString::fromLocal8Bit(std::strerror(c.error)).toStdString());
    }
    // The window's Read Ini shows ERROR for every row of such a file, as for a missing one.
    settings::ValueTable values;
    settings::FileToValues(*profile, c.path, {&Row("MODE")}, values);
    EXPECT_EQ(values.value(Row("MODE")), "ERROR");
  }
}

// A write refused by the system names its reason after the usual text.
TEST(ValuesToFile, ARefusedWriteGivesTheSystemsReason) {
  QTemporaryDir folder;
  const std::string path = FileWith(folder, "site.INI", "[Init]\nLANGDRIVER=old\n");
  ::chmod(path.c_str(), 0444);
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  try {
    settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                           ValuesWith(Row("MODE"), "0"));
    ADD_FAILURE() << "written";
  } catch (const settings::SettingsFileError& e) {
    EXPECT_EQ(settings::MessageText(e),
              "Unable to write to " + path + ": " +
                  QString::fromLocal8Bit(std::strerror(EACCES)).toStdString());
  }
}

// "Write Ini" then "Read Ini" gives back every value exactly, the ones a read would strip
// at their ends included, in the real settings file.
TEST(ValuesToFile, EveryValueReadsBackExactly) {
  const std::string values[] = {" ",
                                " AM ",
                                "\tAM",
                                "AM\t",
                                "\"AM\"",
                                "'AM'",
                                "\"",
                                "'",
                                "=",
                                ";",
                                "vorm. caf\xC3\xA9",
                                std::string(126, 'x') + " "};
  QTemporaryDir folder;
  const std::string path = QDir(folder.path()).filePath("ravelstone.INI").toStdString();
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                           ValuesWith(Row("THOUSANDSEPARATOR"), value));
    settings::ValueTable read;
    settings::FileToValues(*profile, path, settings::FileTransferRows(), read);
    EXPECT_EQ(read.value(Row("THOUSANDSEPARATOR")), value);
    EXPECT_EQ(read.value(Row("MODE")), "1");
  }
}

// Write Ini to a name that is not a regular file (a FIFO, a device, a folder) is refused
// naming it, without waiting for a reader or writing into a device; Read Ini of it
// shows ERROR at once, as for a file it cannot read.
TEST(ValuesToFile, ANameThatIsNotARegularFileIsRefusedNamingIt) {
  QTemporaryDir folder;
  const std::string fifo = QDir(folder.path()).filePath("ravelstone.INI").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const std::string& path : {fifo, std::string("/dev/null"), folder.path().toStdString()}) {
    try {
      settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                             ValuesWith(Row("MODE"), "0"));
      ADD_FAILURE() << "written " << path;
    } catch (const settings::SettingsFileError& e) {
      EXPECT_EQ(settings::MessageText(e), "Unable to write to " + path + ": not a regular file");
    }
  }
  settings::ValueTable values;
  settings::FileToValues(*profile, fifo, {&Row("MODE")}, values);
  EXPECT_EQ(values.value(Row("MODE")), "ERROR");
}

}  // namespace
