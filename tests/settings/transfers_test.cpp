#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
settings::ValueTable ValuesWith(const CatalogueRow& changed, const QString& value) {
  settings::ValueTable values;
  for (const CatalogueRow& row : settings::SettingsCatalogue()) values.show(row, "1");
  values.show(changed, value);
  return values;
}

struct CheckCase {
  const char* key;
  QString value;
  std::string engineRefusal;  // empty: stored
  std::string fileRefusal;    // empty: written
};

const std::string kTooLong = " is longer than 127 characters";
const std::string kNoSingleByte = " holds a character that cannot be stored as single-byte text";
const std::string kLineBreak = " holds a line break";

const std::vector<CheckCase> kCheckCases = {
    {"LANGDRIVER", QString(127, 'a'), "", ""},
    {"LANGDRIVER", QString(128, 'a'), kTooLong, ""},
    {"THOUSANDSEPARATOR", QString(127, 'a'), "", ""},
    {"THOUSANDSEPARATOR", QString(128, 'a'), kTooLong, ""},
    {"THOUSANDSEPARATOR", QString(127, QChar(0xE9)), "", ""},  // single-byte above ASCII
    {"LANGDRIVER", QString::fromUtf8("DB\xC5\x81"), kNoSingleByte, kNoSingleByte},
    {"THOUSANDSEPARATOR", QString::fromUtf8("\xE2\x80\xAF"), kNoSingleByte, kNoSingleByte},
    {"MODE", "0\n1", kLineBreak, kLineBreak},  // no value holds a line break
    {"THOUSANDSEPARATOR", "x\r", kLineBreak, kLineBreak},
};

TEST(ValuesToEngine, EveryValueIsCheckedBeforeTheFirstIsStored) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.toStdString());
    const CatalogueRow& row = Row(c.key);
    RecordingConfig config;
    const settings::Rows rows = settings::EngineTransferRows(false);
    if (c.engineRefusal.empty()) {
      settings::ValuesToEngine(config, rows, ValuesWith(row, c.value));
      ASSERT_EQ(config.sets.size(), 26u);
      EXPECT_EQ(config.values[std::string(row.address)], c.value.toLatin1().toStdString());
      continue;
    }
    try {
      settings::ValuesToEngine(config, rows, ValuesWith(row, c.value));
      ADD_FAILURE() << "stored";
    } catch (const dbe::EDatabaseError& e) {
      EXPECT_EQ(e.message(),
                "The value of " + settings::SettingName(row).toStdString() + c.engineRefusal);
    }
    EXPECT_TRUE(config.sets.empty());
  }
}

TEST(ValuesToFile, EveryValueIsCheckedBeforeTheFirstIsWritten) {
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.toStdString());
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("ravelstone.INI").toStdString();
    const CatalogueRow& row = Row(c.key);
    if (c.fileRefusal.empty()) {
      settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                             ValuesWith(row, c.value));
      EXPECT_EQ(profile->readString(path, std::string(row.section), std::string(row.key), ""),
                c.value.toLatin1().toStdString());
      continue;
    }
    try {
      settings::ValuesToFile(*profile, path, settings::FileTransferRows(),
                             ValuesWith(row, c.value));
      ADD_FAILURE() << "written";
    } catch (const dbe::EDatabaseError& e) {
      EXPECT_EQ(e.message(),
                "The value of " + settings::SettingName(row).toStdString() + c.fileRefusal);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  }
}

TEST(ValuesToFile, AFolderNameOutsideAsciiReadsAsTheFileSystemsText) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QString::fromUtf8("caf\xC3\xA9/x.INI"));
  const std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();
  try {
    settings::ValuesToFile(*profile, QFile::encodeName(path).toStdString(),
                           settings::FileTransferRows(), settings::ValueTable());
    ADD_FAILURE() << "written";
  } catch (const dbe::EIniFileException& e) {
    EXPECT_EQ(settings::DisplayText(settings::MessageText(e)),
              QStringLiteral("Unable to write to ") + path + ".");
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
  EXPECT_EQ(settings::KeysMissingFromFile(*profile, path, rows),
            (std::vector<std::string>{"MINBUFSIZE", "SECONDS"}));
}

}  // namespace
