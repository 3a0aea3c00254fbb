// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>

#include "FormFakes.h"

namespace {

using editor::CatalogueRow;
using editor::ControlKind;
using editor_test::FormTest;

const std::vector<std::pair<std::string, std::string>> kKeys = {
    {"Init", "LANGDRIVER"},
    {"Init", "LOCALSHARE"},
    {"Init", "MAXBUFSIZE"},
    {"Init", "MAXFILEHANDLES"},
    {"Init", "MEMSIZE"},
    {"Init", "MINBUFSIZE"},
    {"Init", "SHAREDMEMLOCATION-95"},
    {"Init", "SHAREDMEMLOCATION-NT"},
    {"Init", "SHAREDMEMSIZE"},
    {"Table", "TABLENETDIR"},
    {"Table", "TABLELANGDRIVER"},
    {"Table", "TABLELEVEL"},
    {"Date", "FOURDIGITYEAR"},
    {"Date", "LEADINGZEROD"},
    {"Date", "LEADINGZEROM"},
    {"Date", "MODE"},
    {"Date", "SEPARATOR"},
    {"Date", "YEARBIASED"},
    {"Time", "AMSTRING"},
    {"Time", "MILSECONDS"},
    {"Time", "PMSTRING"},
    {"Time", "SECONDS"},
    {"Time", "TWELVEHOUR"},
    {"Number", "DECIMALDIGITS"},
    {"Number", "DECIMALSEPARATOR"},
    {"Number", "LEADINGZERON"},
    {"Number", "THOUSANDSEPARATOR"},
};

class SettingsFile : public FormTest {};

TEST_F(SettingsFile, WriteIniWritesAll27KeysInOrderWhateverThePlatform) {
  installation.platform = 2;
  MakeForm();
  Edit("Edit9")->setText("\\\\server\\net dir");
  Click("btnWriteIni");

  ASSERT_EQ(profile.writes.size(), 27u);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    SCOPED_TRACE(kKeys[i].second);
    EXPECT_EQ(profile.writes[i].path, settingsPath);
    EXPECT_EQ(profile.writes[i].section, kKeys[i].first);
    EXPECT_EQ(profile.writes[i].key, kKeys[i].second);
  }
  EXPECT_EQ(profile.writes[0].value, "v1");
  EXPECT_EQ(profile.writes[1].value, "TRUE");
  EXPECT_EQ(profile.writes[6].value, "");  // the 95/98 box start-up did not fill
  EXPECT_EQ(profile.writes[7].value, "v8");
  EXPECT_EQ(profile.writes[9].value, "\\\\server\\net dir");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SettingsFile, ReadIniWithoutAFileShowsErrorAndFalse) {
  MakeForm();
  Click("btnReadIni");
  EXPECT_EQ(profile.reads, 27);
  for (const CatalogueRow& row : editor::SettingsCatalogue())
    EXPECT_EQ(Shown(row), row.kind == ControlKind::EditBox ? "ERROR" : "FALSE") << row.control;
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(profile.writes.empty());

  // and Set Config then sends those texts as they are
  form->SetConfig();
  ASSERT_EQ(config.sets.size(), 26u);
  for (const auto& [address, value] : config.sets)
    EXPECT_TRUE(value == "ERROR" || value == "FALSE");
}

TEST_F(SettingsFile, ReadIniFillsBothSharedMemoryBoxesAndEmptyValues) {
  MakeForm();
  profile.values[{"Init", "SHAREDMEMLOCATION-95"}] = "0x5C00";
  profile.values[{"Init", "SHAREDMEMLOCATION-NT"}] = "0x6C00";
  profile.values[{"Date", "MODE"}] = "";
  profile.values[{"Init", "LOCALSHARE"}] = "TRUE";
  profile.values[{"Time", "SECONDS"}] = "";
  form->ReadIni();
  EXPECT_EQ(Edit("Edit7")->text(), "0x5C00");
  EXPECT_EQ(Edit("Edit27")->text(), "0x6C00");
  EXPECT_EQ(Edit("Edit15")->text(), "");
  EXPECT_EQ(Combo("cmbLS")->currentText(), "TRUE");
  EXPECT_EQ(Combo("cmbSE")->currentText(), "FALSE");
  EXPECT_EQ(Edit("Edit16")->text(), "ERROR");
}

TEST_F(SettingsFile, ACharacterWithoutSingleByteFormIsRefusedBeforeAnyKeyIsWritten) {
  MakeForm();
  Edit("Edit26")->setText(QString::fromUtf8("\u2009"));
  Click("btnWriteIni");
  EXPECT_TRUE(profile.writes.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.starts_with("The value of THOUSANDSEPARATOR"));
}

// Where the user may not keep the file beside the program, the user's own copy serves,
// and the status bar and every message name it.
TEST_F(SettingsFile, AUserWhoMayNotWriteBesideTheProgramWritesTheirOwnCopy) {
  files.writable = false;
  MakeForm();
  const std::string own = "/home/user/.config/Ravelstone/ravelstone.INI";
  Click("btnWriteIni");
  ASSERT_EQ(profile.writes.size(), 27u);
  EXPECT_EQ(profile.writes[0].path, own);
  EXPECT_EQ(files.madeFolders, std::vector<std::string>{"/home/user/.config/Ravelstone"});
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(),
            QString::fromStdString("Settings file: " + own));

  profile.failAtWrite = 28;
  Click("btnWriteIni");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Unable to write to " + own + ".");
}

TEST_F(SettingsFile, ReadIniTakesTheUsersCopyWhenThereIsOne) {
  MakeForm();
  const QString startUp = Find<QStatusBar>("StatusBar1")->currentMessage();
  Click("btnReadIni");
  EXPECT_EQ(profile.readPaths.back(), settingsPath);  // no copy: the file beside the program
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), startUp);

  const std::string own = "/home/user/.config/Ravelstone/ravelstone.INI";
  files.existing.insert(own);
  Click("btnReadIni");
  EXPECT_EQ(profile.readPaths.back(), own);
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(),
            QString::fromStdString("Settings file: " + own));
}

// The same two transfers against the real profile file.
class RealSettingsFile : public FormTest {
 protected:
  RealSettingsFile() : realProfile(platform::makeProfileFile()) {
    settingsPath = QDir(folder.path()).filePath("ravelstone.INI").toStdString();
  }
  editor::TForm1& MakeRealForm() {
    editor::FormServices services = Services();
    form = std::make_unique<editor::TForm1>(editor::FormServices{
        services.config, services.installation, services.versions, *realProfile,
        services.settingsFilePath, services.placement, services.about});
    return *form;
  }
  QTemporaryDir folder;
  std::unique_ptr<platform::ProfileFile> realProfile;
};

TEST_F(RealSettingsFile, WriteThenReadGivesTheSameTextsAndKeepsOtherSections) {
  {
    QFile file(QString::fromStdString(settingsPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Other]\nKEEP=me\n");
  }
  MakeRealForm();
  Edit("Edit1")->setText(QString::fromLatin1("DB\xE9WIN"));
  Edit("Edit7")->setText("0x5C000000");
  Edit("Edit27")->setText("0x6C000000");
  form->WriteIni();
  for (const CatalogueRow& row : editor::SettingsCatalogue()) {
    if (row.kind == ControlKind::EditBox)
      Edit(row.control)->setText("changed");
    else
      Combo(row.control)->setCurrentIndex(-1);
  }
  form->ReadIni();

  EXPECT_EQ(Edit("Edit1")->text(), QString::fromLatin1("DB\xE9WIN"));
  EXPECT_EQ(Edit("Edit7")->text(), "0x5C000000");
  EXPECT_EQ(Edit("Edit27")->text(), "0x6C000000");
  EXPECT_EQ(Edit("Edit26")->text(), "v27");
  EXPECT_EQ(Combo("cmbLZ")->currentText(), "TRUE");
  EXPECT_EQ(realProfile->readString(settingsPath, "Other", "KEEP", "gone"), "me");
  EXPECT_TRUE(boxes.shown.empty());
}

// Files of this process may grow to `bytes` and no further, while it lives: a write past
// that fails with EFBIG, part-way through the text.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // the failing write's error, not a signal
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
  bool set_ = false;
};

// A write that fails after part of the new text reached the disk: the file keeps every
// byte it had, no key of the set is written, nothing is left beside it, and the message
// names the file and the system's reason.
TEST_F(RealSettingsFile, AWriteThatFailsPartWayWritesNothingOfTheSetAndNamesTheFile) {
  const QByteArray before = "[Init]\r\nLANGDRIVER=old\r\nMEMSIZE=16\r\n[Other]\r\nKEEP=me\r\n";
  {
    QFile file(QString::fromStdString(settingsPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
  }
  MakeRealForm();
  {
    const FileSizeLimit limit(256);  // the old text fits, the new one with its 27 keys not
    ASSERT_TRUE(limit.set());
    Click("btnWriteIni");
  }
  QFile file(QString::fromStdString(settingsPath));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"ravelstone.INI"});
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Ravelstone");
  EXPECT_EQ(boxes.shown[0].text, ("Unable to write to " + QString::fromStdString(settingsPath) +
                                  ": " + QString::fromLocal8Bit(std::strerror(EFBIG)) + ".")
                                     .toStdString());
  EXPECT_FALSE(boxes.shown[0].cursorOverridden);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Edit("Edit1")->text(), "v1");
}

TEST_F(RealSettingsFile, ALineBreakIsRefusedBeforeAnyKeyIsWritten) {
  MakeRealForm();
  Edit("Edit15")->setText("0\n1");
  Click("btnWriteIni");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(settingsPath)));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "The value of MODE (System Formats Date Settings) holds a line break.");
}

TEST_F(RealSettingsFile, AFolderNameOutsideAsciiIsShownAsItsCharacters) {
  const QString path =
      QDir(folder.path()).filePath(QString::fromUtf8("caf\xC3\xA9/bin/ravelstone.INI"));
  settingsPath = QFile::encodeName(path).toStdString();
  MakeRealForm();
  Click("btnWriteIni");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, ("Unable to write to " + path + ": " +
                                  QString::fromLocal8Bit(std::strerror(ENOENT)) + ".")
                                     .toStdString());
}

// A program folder no one may write: Write Ini makes the user's copy in the user's
// configuration folder, and Read Ini reads it back from there.
TEST_F(RealSettingsFile, AClosedProgramFolderGivesEachUserTheirOwnCopy) {
  QDir(folder.path()).mkpath("bin");
  settingsPath = QDir(folder.path()).filePath("bin/ravelstone.INI").toStdString();
  const QString config = QDir(folder.path()).filePath("config");
  ::chmod(QDir(folder.path()).filePath("bin").toLocal8Bit().constData(), 0555);
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  const std::unique_ptr<platform::FileSystem> realFiles = platform::makeFileSystem();
  editor::FormServices services = Services();
  editor::AboutBoxServices about = services.about;
  form = std::make_unique<editor::TForm1>(
      editor::FormServices{services.config, services.installation, services.versions, *realProfile,
                           services.settingsFilePath, services.placement,
                           editor::AboutBoxServices{about.programPath, about.versions, about.system,
                                                    *realFiles, about.shell}});

  Edit("Edit1")->setText("MINE");
  form->WriteIni();
  Edit("Edit1")->setText("changed");
  form->ReadIni();
  if (hadConfig)
    qputenv("XDG_CONFIG_HOME", savedConfig);
  else
    qunsetenv("XDG_CONFIG_HOME");

  const QString own = config + "/Ravelstone/ravelstone.INI";
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(settingsPath)));
  EXPECT_TRUE(QFile::exists(own));
  EXPECT_EQ(Edit("Edit1")->text(), "MINE");
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), "Settings file: " + own);
}

}  // namespace
