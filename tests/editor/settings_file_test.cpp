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
#include "SettingsFileLocation.h"
#include "StandardPaths.h"

namespace {

using editor::CatalogueRow;
using editor::ControlKind;
using editor_test::FormTest;

// Section and key of each entry in the order Write Ini sends them: index i is compared with
// profile.writes[i], so an entry moved here must move there too. The two shared memory locations
// are separate keys, at index 6 and 7.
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
  // Set before MakeForm, because start-up decides by it which of the two shared memory boxes gets
  // a value.
  installation.platform = 2;
  MakeForm();
  // Unescaped, the text is \\server\net dir: neither the backslashes nor the blank may be changed
  // on the way to the file.
  Edit("Edit9")->setText("\\\\server\\net dir");
  Click("btnWriteIni");

  // Fatal when it fails, since the loop below indexes the writes by the 27 entries of kKeys and
  // would run past a shorter list.
  ASSERT_EQ(profile.writes.size(), 27u);
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    SCOPED_TRACE(kKeys[i].second);
    EXPECT_EQ(profile.writes[i].path, settingsPath);
    EXPECT_EQ(profile.writes[i].section, kKeys[i].first);
    EXPECT_EQ(profile.writes[i].key, kKeys[i].second);
  }
  // The start-up values count from 1 in the order of the keys, so index 0 holds v1 and index 7
  // holds v8.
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
  // One read for each key, though no file is there: the missing file is not noticed beforehand to
  // skip the reads.
  EXPECT_EQ(profile.reads, 27);
  // A key that is not found reads as the text ERROR. An edit box shows it as it stands; a list has
  // no such item and falls to FALSE, like any text other than TRUE.
  for (const CatalogueRow& row : editor::SettingsCatalogue())
    EXPECT_EQ(Shown(row), row.kind == ControlKind::EditBox ? "ERROR" : "FALSE") << row.control;
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(profile.writes.empty());

  // and Set Config then sends those texts as they are
  form->SetConfig();
  // One fewer than the 27 keys of the settings file, so the two transfers do not cover the same
  // list.
  ASSERT_EQ(config.sets.size(), 26u);
  for (const auto& [address, value] : config.sets)
    EXPECT_TRUE(value == "ERROR" || value == "FALSE");
}

TEST_F(SettingsFile, ReadIniFillsBothSharedMemoryBoxesAndEmptyValues) {
  MakeForm();
  profile.values[{"Init", "SHAREDMEMLOCATION-95"}] = "0x5C00";
  profile.values[{"Init", "SHAREDMEMLOCATION-NT"}] = "0x6C00";
  // A key that is there with an empty value differs from a missing one: Edit15 ends up empty,
  // while Edit16, whose key is not stored, shows ERROR. A list cannot show the difference and
  // gives FALSE for both.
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
  // U+2009, a thin space, has no place in a single-byte character set. Its key is the last of the
  // 27, so a check made while writing would already have let 26 keys through.
  Edit("Edit26")->setText(QString::fromUtf8("\u2009"));
  Click("btnWriteIni");
  EXPECT_TRUE(profile.writes.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Just the start is compared, enough to show that the message names the key at fault.
  EXPECT_TRUE(boxes.shown[0].text.starts_with("The value of THOUSANDSEPARATOR"));
}

// An installed tree keeps each user's file in the user's configuration folder, reads the
// machine's default while the user has none, and the status bar names the file each time.
TEST_F(SettingsFile, AnInstalledTreeUsesTheUsersFileAndTheMachinesDefault) {
  // Has to come before MakeForm, like the other settings of the fakes that the form is built from.
  installationKind = settings::Installation::ForTheMachine;
  MakeForm();
  // Kept from before the first transfer, to be compared once the status bar has named several
  // files.
  const QString startUp = Find<QStatusBar>("StatusBar1")->currentMessage();
  const std::string own = "/home/user/.config/Ravelstone/ravelstone.INI";
  const std::string machine = "/etc/xdg/Ravelstone/ravelstone.INI";
  const auto status = [&] {
    return Find<QStatusBar>("StatusBar1")->currentMessage().toStdString();
  };

  Click("btnReadIni");  // nothing anywhere: the user's file, which reads as empty
  EXPECT_EQ(profile.readPaths.back(), own);
  EXPECT_EQ(status(), "Settings file: " + own);

  // The choice is made afresh at each read: the same form read the user's path a moment ago and
  // now takes the machine's file, as the user still has none.
  files.existing.insert(machine);
  Click("btnReadIni");
  EXPECT_EQ(profile.readPaths.back(), machine);
  EXPECT_EQ(status(), "Settings file: " + machine);

  // The last read came from the machine's file, yet the write goes to the user's own, and the
  // folder for it is made on the way.
  Click("btnWriteIni");
  ASSERT_EQ(profile.writes.size(), 27u);
  EXPECT_EQ(profile.writes[0].path, own);
  EXPECT_EQ(files.madeFolders, std::vector<std::string>{"/home/user/.config/Ravelstone"});
  EXPECT_EQ(status(), "Settings file: " + own);

  // The fake profile records writes without creating a file, so the user's copy is entered by
  // hand. The machine's file is still listed, which shows that the user's copy comes first.
  files.existing.insert(own);
  Click("btnReadIni");
  EXPECT_EQ(profile.readPaths.back(), own);

  profile.failAtWrite = 2;  // the second write of the set, refused whole
  // Emptied so that the check below speaks of this write alone: not even the first key, which
  // precedes the failing one, may be recorded.
  profile.writes.clear();
  Click("btnWriteIni");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Unable to write to " + own + ".");
  EXPECT_TRUE(profile.writes.empty());
  EXPECT_EQ(status(), "Settings file: " + own);

  // The next transfer with the engine shows the default configuration file again.
  Click("btnGet");
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), startUp);
}

// Any other tree keeps the file beside the program for both transfers, a user's copy
// from elsewhere notwithstanding.
TEST_F(SettingsFile, ARelocatableTreeUsesTheFileBesideTheProgram) {
  // This copy would be read first in an installed tree; here it must make no difference.
  files.existing.insert("/home/user/.config/Ravelstone/ravelstone.INI");
  MakeForm();
  Click("btnReadIni");
  EXPECT_EQ(profile.readPaths.back(), settingsPath);
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(),
            QString::fromStdString("Settings file: " + settingsPath));
  Click("btnWriteIni");
  EXPECT_EQ(profile.writes.back().path, settingsPath);
  // The file lies beside the program, so a write has no folder to make.
  EXPECT_TRUE(files.madeFolders.empty());
  Click("btnSet");
  // A transfer with the engine takes the status bar back from the settings file, here through Set
  // as in the installed tree through Get.
  EXPECT_TRUE(Find<QStatusBar>("StatusBar1")->currentMessage().startsWith("Default configuration"));
}

// The same two transfers against the real profile file.
class RealSettingsFile : public FormTest {
 protected:
  // The path is set in the constructor, before a test builds its form, and lies in a temporary
  // folder of this one test.
  RealSettingsFile() : realProfile(platform::makeProfileFile()) {
    settingsPath = QDir(folder.path()).filePath("ravelstone.INI").toStdString();
  }
  // Builds the form from the same services as the other tests, with the profile alone exchanged
  // for the real one. Message boxes still end up in boxes.shown, so tests can check them without a
  // dialog.
  editor::TForm1& MakeRealForm() {
    editor::FormServices services = Services();
    form = std::make_unique<editor::TForm1>(editor::FormServices{
        services.config, services.session, services.installation, services.versions, *realProfile,
        services.settingsFile, services.placement, services.about});
    return *form;
  }
  QTemporaryDir folder;
  std::unique_ptr<platform::ProfileFile> realProfile;
};

TEST_F(RealSettingsFile, WriteThenReadGivesTheSameTextsAndKeepsOtherSections) {
  {
    // The inner block closes the file, which puts its text on disk before the form reads or
    // rewrites it.
    QFile file(QString::fromStdString(settingsPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Other]\nKEEP=me\n");
  }
  MakeRealForm();
  // 0xE9 is a letter with an accent in Latin-1, outside ASCII but with a single-byte form, so it
  // must be accepted and come back as the same character.
  Edit("Edit1")->setText(QString::fromLatin1("DB\xE9WIN"));
  Edit("Edit7")->setText("0x5C000000");
  Edit("Edit27")->setText("0x6C000000");
  form->WriteIni();
  // Every control is changed after the write, edit boxes to another text and lists to no choice,
  // so that what is seen after ReadIni can come from the file alone.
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
  // "gone" is the default for a missing key, so getting "me" proves that the section which is not
  // part of the settings outlived the write.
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
    // Only the soft limit is lowered. A process without root's rights cannot raise its hard limit
    // again, so lowering that too would leave the destructor unable to restore the old state.
    limit.rlim_cur = bytes;
    // A constructor cannot use ASSERT, so the result is kept for the test to check through set();
    // without the limit the write would simply succeed.
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored after the limit: with the default action back while the limit still held, a write
    // past it would end the process.
    std::signal(SIGXFSZ, savedSignal_);
  }
  // A copy would put the old limit back at its own end, while the first object still counts on the
  // lower one.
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
  // These are 54 bytes, well below the limit of 256, while the names of the 27 keys alone take
  // 311, so the new text is sure to hit it.
  const QByteArray before = "[Init]\r\nLANGDRIVER=old\r\nMEMSIZE=16\r\n[Other]\r\nKEEP=me\r\n";
  {
    QFile file(QString::fromStdString(settingsPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
  }
  MakeRealForm();
  {
    // The limit binds the whole process, including a log the test run may write to a file, so it
    // lasts for the click and no longer.
    const FileSizeLimit limit(256);  // the old text fits, the new one with its 27 keys not
    ASSERT_TRUE(limit.set());
    Click("btnWriteIni");
  }
  QFile file(QString::fromStdString(settingsPath));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  // Hidden files are listed too, or a leftover temporary file with a leading dot would go unseen.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"ravelstone.INI"});
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Ravelstone");
  // The text the system always gives, the reason behind "Show Details".
  EXPECT_EQ(boxes.shown[0].text, "Unable to write to " + settingsPath + ".");
  // strerror gives text in the locale's encoding; it is converted to UTF-8 to match the message.
  EXPECT_EQ(boxes.shown[0].details, QString::fromLocal8Bit(std::strerror(EFBIG)).toStdString());
  // The busy cursor has to be gone before the message appears, and the next line checks that none
  // is left afterwards.
  EXPECT_FALSE(boxes.shown[0].cursorOverridden);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Edit("Edit1")->text(), "v1");
}

TEST_F(RealSettingsFile, ALineBreakIsRefusedBeforeAnyKeyIsWritten) {
  MakeRealForm();
  // Written as it is, the text would break the entry in two, with "1" on a line of its own. Edit15
  // belongs to MODE, which the message names.
  Edit("Edit15")->setText("0\n1");
  Click("btnWriteIni");
  // The folder was empty at the start, so a missing file shows that the values are checked before
  // the file is touched.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(settingsPath)));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "The value of MODE (System Formats Date Settings) holds a line break.");
}

TEST_F(RealSettingsFile, AFolderNameOutsideAsciiIsShownAsItsCharacters) {
  // The folders of this path are not created, so the write fails with ENOENT and its message has
  // to show the accented name.
  const QString path =
      QDir(folder.path()).filePath(QString::fromUtf8("caf\xC3\xA9/bin/ravelstone.INI"));
  // The path is held as the bytes the file system uses, while the expected message is UTF-8 made
  // from the QString; the form has to convert between them.
  settingsPath = QFile::encodeName(path).toStdString();
  MakeRealForm();
  Click("btnWriteIni");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, ("Unable to write to " + path + ".").toStdString());
  EXPECT_EQ(boxes.shown[0].details, QString::fromLocal8Bit(std::strerror(ENOENT)).toStdString());
}

// Sets a variable of the environment for the length of a scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
    qputenv(name, value);
  }
  // A variable that was unset must be unset again: an empty value left behind would be seen by
  // later tests as a variable that exists.
  ~ScopedVariable() {
    if (had_)
      qputenv(name_, saved_);
    else
      qunsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Just the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Needed beside saved_, because qgetenv returns an empty array for an unset variable and for an
  // empty one alike.
  bool had_;
  QByteArray saved_;
};

// What stands around the settings file before a write and a read.
enum class Before {
  Nothing,
  OldUserCopy,
  // The folder gets mode 0555, in which a user without root's rights can create no file.
  ClosedProgramFolder,
  // A folder bearing the file's own name, so that opening the path as a file for writing fails.
  FolderBesideProgram,
  ReadOnlyBesideProgram,
  FifoAtUserName,
  FolderAtUserName,
};

struct TransferCase {
  const char* name;
  settings::Installation installation;
  Before before;
  // Removes the user's copy between write and read. The installed tree then falls back to the
  // machine's SITE; the relocatable one still reads MINE, as its file is elsewhere.
  bool deleteUserCopyAfterWrite;
  bool writeSucceeds;
  // The text tells its source: MINE was written by the form, OLD stood there before, SITE is the
  // machine's default, and ERROR means the file could not be read.
  const char* readBack;  // Edit1 after the read
  const char* fileRead;  // "own", "beside" or "machine"
};

using enum settings::Installation;
const TransferCase kTransferCases[] = {
    {"installed, fresh", ForTheMachine, Before::Nothing, false, true, "MINE", "own"},
    {"installed, old user copy", ForTheMachine, Before::OldUserCopy, false, true, "MINE", "own"},
    {"installed, closed program folder", ForTheMachine, Before::ClosedProgramFolder, false, true,
     "MINE", "own"},
    {"installed, folder beside program", ForTheMachine, Before::FolderBesideProgram, false, true,
     "MINE", "own"},
    {"installed, user copy deleted", ForTheMachine, Before::Nothing, true, true, "SITE", "machine"},
    // What stands at the user's name is read as unusable, never passed over for the site's.
    {"installed, FIFO at the user's name", ForTheMachine, Before::FifoAtUserName, false, false,
     "ERROR", "own"},
    {"installed, folder at the user's name", ForTheMachine, Before::FolderAtUserName, false, false,
     "ERROR", "own"},
    {"relocatable, fresh", Relocatable, Before::Nothing, false, true, "MINE", "beside"},
    {"relocatable, old user copy", Relocatable, Before::OldUserCopy, false, true, "MINE", "beside"},
    {"relocatable, read-only file", Relocatable, Before::ReadOnlyBesideProgram, false, false, "OLD",
     "beside"},
    {"relocatable, folder beside program", Relocatable, Before::FolderBesideProgram, false, false,
     "ERROR", "beside"},
    {"relocatable, user copy deleted", Relocatable, Before::Nothing, true, true, "MINE", "beside"},
};

// Write Ini then Read Ini on real files in each kind of tree: the read gives back what the
// write wrote, from the file the write used, and the status bar names that file.
TEST_F(RealSettingsFile, TheFileReadIsTheFileLastWritten) {
  for (const TransferCase& c : kTransferCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a tree of its own, so no file or permission carries over to the next.
    QTemporaryDir root;
    const QDir tree(root.path());
    tree.mkpath("bin");
    // The Ravelstone folder below config is left out on purpose: in the fresh installed case the
    // write has to make it.
    tree.mkpath("config");
    tree.mkpath("xdg/Ravelstone");
    const std::string beside = tree.filePath("bin/ravelstone.INI").toStdString();
    const std::string own = tree.filePath("config/Ravelstone/ravelstone.INI").toStdString();
    const std::string machine = tree.filePath("xdg/Ravelstone/ravelstone.INI").toStdString();
    // The machine's default exists in every case, so a read that wrongly passes over the user's
    // file gives itself away with SITE.
    realProfile->writeEntries(machine, {{"Init", "LANGDRIVER", "SITE"}});
    // Both variables point into the temporary tree before the real paths are made, which keeps the
    // test away from the configuration of whoever runs it.
    ScopedVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(tree.filePath("config")));
    ScopedVariable configDirs("XDG_CONFIG_DIRS", QFile::encodeName(tree.filePath("xdg")));
    switch (c.before) {
      case Before::Nothing:
        break;
      case Before::OldUserCopy:
        tree.mkpath("config/Ravelstone");
        realProfile->writeEntries(own, {{"Init", "LANGDRIVER", "OLD"}});
        break;
      case Before::ClosedProgramFolder:
        ::chmod(tree.filePath("bin").toLocal8Bit().constData(), 0555);
        break;
      case Before::FolderBesideProgram:
        tree.mkpath("bin/ravelstone.INI");
        break;
      case Before::ReadOnlyBesideProgram:
        // The old text goes in first; after the chmod to 0444 the file would refuse it.
        realProfile->writeEntries(beside, {{"Init", "LANGDRIVER", "OLD"}});
        ::chmod(beside.c_str(), 0444);
        break;
      case Before::FifoAtUserName:
        tree.mkpath("config/Ravelstone");
        // A plain blocking open of a FIFO waits for the other end, which nobody opens here, so
        // this case would hang if the name were opened without care.
        ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0);
        break;
      case Before::FolderAtUserName:
        tree.mkpath("config/Ravelstone/ravelstone.INI");
        break;
    }
    const std::unique_ptr<platform::StandardPaths> realPaths = platform::makeStandardPaths();
    const std::unique_ptr<platform::FileSystem> realFiles = platform::makeFileSystem();
    const settings::SettingsFileLocation location(c.installation, beside, *realPaths, *realFiles);
    editor::FormServices services = Services();
    form = std::make_unique<editor::TForm1>(editor::FormServices{
        services.config, services.session, services.installation, services.versions, *realProfile,
        location, services.placement, services.about});
    // Drops the messages of the previous case, so that the check after the click counts this write
    // alone.
    boxes.shown.clear();

    Edit("Edit1")->setText("MINE");
    Click("btnWriteIni");
    // Taken before the read, which sets the status bar anew.
    const QString written = Find<QStatusBar>("StatusBar1")->currentMessage();
    EXPECT_EQ(boxes.shown.empty(), c.writeSucceeds);
    // EXPECT_EQ above does not stop the test, so the list is checked again before its first
    // element is used.
    if (!c.writeSucceeds && !boxes.shown.empty()) {
      // The text is always the same; why the write failed is behind "Show Details".
      const std::string target = c.installation == ForTheMachine ? own : beside;
      EXPECT_EQ(boxes.shown[0].text, "Unable to write to " + target + ".");
      EXPECT_FALSE(boxes.shown[0].details.empty());
    }
    if (c.deleteUserCopyAfterWrite) QFile::remove(QString::fromStdString(own));
    // Stands in the box until the read, so a read that leaves the box alone cannot pass for MINE.
    Edit("Edit1")->setText("changed");
    Click("btnReadIni");

    // The table can hold only a word for the file, as the paths exist only once this pass has made
    // its tree.
    const std::string expected = std::string(c.fileRead) == "own"      ? own
                                 : std::string(c.fileRead) == "beside" ? beside
                                                                       : machine;
    EXPECT_EQ(Edit("Edit1")->text(), c.readBack);
    if (std::string(c.readBack) == "ERROR") {
      EXPECT_EQ(Edit("Edit15")->text(), "ERROR");
    }
    EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage().toStdString(),
              "Settings file: " + expected);
    // With the user's copy deleted, an installed tree writes to one file and reads another, so the
    // two status texts may differ.
    if (!c.deleteUserCopyAfterWrite) {
      EXPECT_EQ(written.toStdString(), "Settings file: " + expected);
    }
    // The case with a folder beside the program is left out because QFile::exists is true for a
    // folder as well.
    if (c.installation == ForTheMachine && c.before != Before::FolderBesideProgram) {
      EXPECT_FALSE(QFile::exists(QString::fromStdString(beside)));  // nothing beside the program
    }
    // The form goes before the location, paths and file system it was built on, which are locals
    // of this pass.
    form.reset();
    ::chmod(tree.filePath("bin").toLocal8Bit().constData(), 0755);
  }
}

}  // namespace
