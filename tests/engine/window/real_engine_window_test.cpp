// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The main window on the real engine access, link and loader, with the engine library
// installed into a scratch tree on a store of its own: what a user sees, in a child
// process per case, so that each one loads and releases the library as the program does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <csignal>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ConfigAccess.h"
#include "EngineLibraryFixture.h"
#include "EngineLink.h"
#include "ExceptionDisplay.h"
#include "FileSystem.h"
#include "FormServices.h"
#include "HeldSession.h"
#include "LibraryLoader.h"
#include "MessageBoxes.h"
#include "PlacementStore.h"
#include "ProfileFile.h"
#include "Registry.h"
#include "SettingsCatalogue.h"
#include "SettingsFileLocation.h"
#include "Shell.h"
#include "StandardPaths.h"
#include "SystemInfo.h"
#include "TForm1.h"
#include "VersionInfo.h"
#include "bcDBEinit.h"

namespace {

namespace fs = std::filesystem;

std::string EngineError(const std::string& code) {
  return "An error occurred while attempting to initialize the Database Engine (error $" + code +
         ")";
}

class RecordedBoxes : public platform::MessageBoxes {
 public:
  std::vector<std::string> texts;    // UTF-8
  std::vector<std::string> details;  // of each box, empty when it has none
  void showError(const std::string& caption, const std::string& text) override {
    showErrorWithDetails(caption, text, {});
  }
  void showErrorWithDetails(const std::string&, const std::string& text,
                            const std::string& detail) override {
    texts.push_back(text);
    details.push_back(detail);
  }
  void showInformation(const std::string&, const std::string& text) override {
    texts.push_back(text);
    details.emplace_back();
  }
  // A value changed elsewhere since the window read it: the user's is stored.
  std::vector<std::string> questions;
  std::optional<std::size_t> askQuestion(const std::string&, const std::string& text,
                                         const std::vector<std::string>&) override {
    questions.push_back(text);
    return 0;
  }
};

// What the real error box showed: its text and the details behind "Show Details...", read
// from the widget tree while it waits for the user, who then closes it.
struct ShownBox {
  QString text;
  QString details;
  QString detailsInTheTree;  // the text of the box's details view
};

ShownBox ShowAndRead(const std::function<void()>& show) {
  ShownBox shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown.text = box->text();
    shown.details = box->detailedText();
    if (const auto* view = box->findChild<QTextEdit*>())
      shown.detailsInTheTree = view->toPlainText();
    box->accept();
  });
  show();
  return shown;
}

// The window's place is kept in memory, not in the user's settings.
class PlacementInMemory : public platform::PlacementStore {
 public:
  std::optional<int> readInt(const QString& name) const override {
    const auto it = values_.find(name);
    return it == values_.end() ? std::nullopt : std::optional<int>(it->second);
  }
  void writeInt(const QString& name, int value) override { values_[name] = value; }

 private:
  std::map<QString, int> values_;
};

// The engine access of the program, which can end the process as by a kill once it has
// sent a given number of values.
class EngineAccessKilledAfter : public dbe::EngineConfigAccess {
 public:
  EngineAccessKilledAfter(dbe::Engine& engine, int sets)
      : EngineConfigAccess(engine), left_(sets) {}
  void set(const std::string& address, const std::string& value) override {
    EngineConfigAccess::set(address, value);
    if (--left_ == 0) ::raise(SIGKILL);
  }

 private:
  int left_;
};

// The program's own services on the installed tree at `prefix`, and the window on them.
class RealWindow {
 public:
  explicit RealWindow(const fs::path& prefix, int killAfterSets = 0)
      : registry_(platform::makeRegistryFile(installedRegistry(prefix).string())),
        killAfterSets_(killAfterSets),
        programPath_((prefix / "bin" / "ravelstone").string()) {
    editor::SetExceptionMessageBoxes(&boxes);
    form = std::make_unique<editor::TForm1>(editor::FormServices{
        config_, session_, installation_, *versions_, *profile_, settingsFile_, placement_,
        editor::AboutBoxServices{programPath_, *versions_, *system_, *files_, *shell_}});
  }
  ~RealWindow() {
    form.reset();
    editor::SetExceptionMessageBoxes(nullptr);
  }
  RealWindow(const RealWindow&) = delete;
  RealWindow& operator=(const RealWindow&) = delete;

  QLineEdit* edit(const char* name) const { return form->findChild<QLineEdit*>(name); }
  QString chosen(const char* name) const {
    return form->findChild<QComboBox*>(name)->currentText();
  }
  QString status() const { return form->findChild<QStatusBar*>("StatusBar1")->currentMessage(); }
  void click(const char* button) { form->findChild<QAbstractButton*>(button)->click(); }

  RecordedBoxes boxes;

 private:
  std::unique_ptr<platform::Registry> registry_;
  int killAfterSets_;
  std::unique_ptr<platform::LibraryLoader> loader_ = platform::makeSystemLibraryLoader();
  dbe::EngineLink link_{*loader_, *registry_};
  EngineAccessKilledAfter config_{link_, killAfterSets_};
  std::unique_ptr<platform::SystemInfo> system_ = platform::makeSystemInfo();
  dbe::SystemInstallationQueries installation_{*registry_, *system_};
  std::unique_ptr<platform::VersionQuery> versions_ = platform::makeVersionQuery();
  std::unique_ptr<platform::ProfileFile> profile_ = platform::makeProfileFile();
  std::unique_ptr<platform::FileSystem> files_ = platform::makeFileSystem();
  std::unique_ptr<platform::Shell> shell_ = platform::makeShell();
  PlacementInMemory placement_;
  std::string programPath_;
  dbe::EngineHeldSession session_{link_};
  std::unique_ptr<platform::StandardPaths> paths_ = platform::makeStandardPaths();
  settings::SettingsFileLocation settingsFile_{settings::Installation::Relocatable,
                                               programPath_ + ".INI", *paths_, *files_};

 public:
  std::unique_ptr<editor::TForm1> form;
};

class RealEngineWindow : public ::testing::Test {
 protected:
  RealEngineWindow() {
    fs::create_directory(storeFile.parent_path());
    ::chmod(storeFile.parent_path().c_str(), 0755);
    for (auto folder = registryFile.parent_path(); folder != scratch.path();
         folder = folder.parent_path())
      ::chmod(folder.c_str(), 0755);
    writeBytes(registryFile,
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
               "\"DLLPATH\"=\"" +
                   engineFile.parent_path().string() + "/\"\n\"CONFIGFILE01\"=\"" +
                   storeFile.string() + "\"\n");
    ::chmod(registryFile.c_str(), 0644);
  }

  // Runs `body` on a new application object in a child; 0 when its checks all held (each
  // failed one is reported by the child).
  static int inChild(const std::function<void()>& body, bool unprivileged = false) {
    auto run = [&] {
      int argc = 1;
      char name[] = "real_engine_window_tests";
      char* argv[] = {name, nullptr};
      QApplication application(argc, argv);
      const ::testing::TestResult& result =
          *::testing::UnitTest::GetInstance()->current_test_info()->result();
      const int before = result.total_part_count();  // the parent's, inherited
      body();
      for (int i = before; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed()) return 1;
      return 0;
    };
    if (unprivileged) return runUnprivileged(run);
    ChildProcess child(run);
    return child.wait();
  }

  ScratchFolder scratch;
  fs::path engineFile = installEngineCopy(scratch.path());
  fs::path registryFile = installedRegistry(scratch.path());
  fs::path storeFile = scratch.path() / "store" / "DBE32.CFG";
};

TEST_F(RealEngineWindow, FreshStoreShowsTheDefaultsAndAOneByteValueRoundTrips) {
  const int written = inChild([&] {
    RealWindow window(scratch.path());
    EXPECT_TRUE(window.boxes.texts.empty());
    EXPECT_EQ(window.edit("Edit1")->text(), "LATINUS0");
    EXPECT_EQ(window.edit("Edit10")->text(), "LATINTB0");
    EXPECT_EQ(window.chosen("cmbLS"), "FALSE");
    EXPECT_EQ(window.status(), "Default configuration file: " + QString::fromStdString(storeFile));
    // One byte, outside ASCII, in the engine's single-byte character set.
    window.edit("Edit1")->setText(QString::fromUtf8("\u00C4"));
    window.click("btnSet");
    EXPECT_TRUE(window.boxes.texts.empty());
  });
  EXPECT_EQ(0, written) << "see the child's failures above";
  const int readBack = inChild([&] {
    RealWindow window(scratch.path());
    EXPECT_EQ(window.edit("Edit1")->text(), QString::fromUtf8("\u00C4"));
    EXPECT_TRUE(window.boxes.texts.empty());
  });
  EXPECT_EQ(0, readBack) << "see the child's failures above";
}

TEST_F(RealEngineWindow, LibraryRemovedAfterStartGivesOneMessageAndLeavesTheStore) {
  const int afterRemoval = inChild([&] {
    RealWindow window(scratch.path());
    ASSERT_TRUE(window.boxes.texts.empty());
    const std::string storeBefore = readBytes(storeFile);
    fs::remove(engineFile);
    window.edit("Edit1")->setText("CHANGED");
    window.click("btnSet");
    window.click("btnGet");
    EXPECT_EQ(window.boxes.texts,
              (std::vector<std::string>{EngineError("2108"), EngineError("2108")}));
    EXPECT_EQ(readBytes(storeFile), storeBefore);
  });
  EXPECT_EQ(0, afterRemoval) << "see the child's failures above";
}

// A user who does not own the store's folder sends the change to the configuration
// service; with none to reach (no system bus here), "Set Config" says so and stores nothing.
TEST_F(RealEngineWindow, SetWithoutTheServiceGivesItsMessage) {
  ASSERT_EQ(0, inChild([&] { RealWindow window(scratch.path()); }));  // makes the store
  const std::string storeBefore = readBytes(storeFile);
  const int unprivileged = inChild(
      [&] {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ravelstone-no-bus", 1);
        RealWindow window(scratch.path());
        EXPECT_TRUE(window.boxes.texts.empty());
        window.edit("Edit1")->setText("CHANGED");
        window.click("btnSet");
        EXPECT_EQ(window.boxes.texts, std::vector<std::string>{EngineError("3E11")});
        ASSERT_EQ(window.boxes.details.size(), 1u);
        EXPECT_TRUE(window.boxes.details[0].starts_with("$3E11 SERVICE_UNREACHABLE: "))
            << window.boxes.details[0];
      },
      true);
  EXPECT_EQ(0, unprivileged) << "see the child's failures above";
  EXPECT_EQ(readBytes(storeFile), storeBefore);
}

TEST_F(RealEngineWindow, LibraryThatCannotStartGivesOneMessageAtCreation) {
  fs::copy_file(TEST_ENGINES_DIR "/failing_start/DBE32.DLL", engineFile,
                fs::copy_options::overwrite_existing);
  const int atCreation = inChild([&] {
    RealWindow window(scratch.path());
    EXPECT_EQ(window.boxes.texts, std::vector<std::string>{EngineError("3E09")});
    EXPECT_EQ(window.edit("Edit1")->text(), "Edit1");  // left as it was designed
  });
  EXPECT_EQ(0, atCreation) << "see the child's failures above";
  EXPECT_FALSE(fs::exists(storeFile));
}

// Gives every box of the window a value other than the one it shows.
void ChangeEveryBox(RealWindow& window) {
  for (const settings::CatalogueRow* row : settings::EngineTransferRows(false)) {
    const QString name =
        QString::fromUtf8(row->control.data(), static_cast<int>(row->control.size()));
    if (row->kind == settings::ControlKind::EditBox) {
      window.form->findChild<QLineEdit*>(name)->setText("NEW" + QString::number(row->position));
    } else {
      auto* box = window.form->findChild<QComboBox*>(name);
      box->setCurrentText(box->currentText() == "TRUE" ? "FALSE" : "TRUE");
    }
  }
}

// What the engine holds for every value, as a new window shows it.
std::vector<QString> EveryValue(const fs::path& prefix) {
  RealWindow window(prefix);
  std::vector<QString> shown;
  for (const settings::CatalogueRow* row : settings::EngineTransferRows(false)) {
    const QString name =
        QString::fromUtf8(row->control.data(), static_cast<int>(row->control.size()));
    shown.push_back(row->kind == settings::ControlKind::EditBox
                        ? window.form->findChild<QLineEdit*>(name)->text()
                        : window.form->findChild<QComboBox*>(name)->currentText());
  }
  return shown;
}

class SetConfigTogether : public RealEngineWindow {
 protected:
  // What every value holds now, read in a child of its own.
  std::vector<QString> storedValues() {
    std::vector<QString> values;
    ChildProcess reader([&] {
      const std::vector<QString> read = [&] {
        int argc = 1;
        char name[] = "real_engine_window_tests";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        return EveryValue(scratch.path());
      }();
      std::string joined;
      for (const QString& value : read) joined += value.toStdString() + "\n";
      writeBytes(scratch.path() / "values.txt", joined);
      return 0;
    });
    EXPECT_EQ(0, reader.wait());
    const std::string joined = readBytes(scratch.path() / "values.txt");
    std::size_t start = 0;
    for (std::size_t end; (end = joined.find('\n', start)) != std::string::npos; start = end + 1)
      values.push_back(QString::fromStdString(joined.substr(start, end - start)));
    return values;
  }
};

TEST_F(SetConfigTogether, AKillAfterThe13thValueStoresNone) {
  const std::vector<QString> before = storedValues();
  ASSERT_EQ(before.size(), 26u);
  const int killed = inChild([&] {
    RealWindow window(scratch.path(), 13);
    ChangeEveryBox(window);
    window.click("btnSet");
  });
  EXPECT_EQ(-SIGKILL, killed);
  EXPECT_EQ(storedValues(), before);
}

TEST_F(SetConfigTogether, AMissingEntryStoresNoneAndIsNamed) {
  const std::vector<QString> before = storedValues();
  ASSERT_EQ(0, inChild([&] {
              RealWindow window(scratch.path());
              editStore(storeFile, "DELETE FROM entries WHERE name = 'THOUSANDSEPARATOR'");
              ChangeEveryBox(window);
              window.click("btnSet");
              // The entry gone reads as empty, a change since the window read it: asked about,
              // then refused by the engine.
              EXPECT_EQ(window.boxes.questions.size(), 1u);
              EXPECT_EQ(window.boxes.texts,
                        std::vector<std::string>{
                            "\\SYSTEM\\FORMATS\\NUMBER\\;THOUSANDSEPARATOR entry was not found in "
                            "configuration file."});
            }));
  std::vector<QString> after = storedValues();
  ASSERT_EQ(after.size(), 26u);
  after.back() = before.back();  // the entry deleted reads as empty
  EXPECT_EQ(after, before);
}

TEST_F(SetConfigTogether, AnotherProcessesChangeSinceTheReadIsKeptAndNamed) {
  ASSERT_EQ(0, inChild([&] {
              RealWindow window(scratch.path());
              // Another administrator's change, from a process of its own, after the window's read.
              ChildProcess other([&] {
                const auto registry = platform::makeRegistryFile(registryFile.string());
                const auto loader = platform::makeSystemLibraryLoader();
                dbe::EngineLink link(*loader, *registry);
                dbe::SetConfigParam(link, "\\SYSTEM\\INIT\\;MAXBUFSIZE", "8192");
                return 0;
              });
              ASSERT_EQ(0, other.wait());
              window.edit("Edit1")->setText("MINE");
              window.click("btnSet");
              ASSERT_EQ(window.boxes.texts.size(), 1u);
              EXPECT_NE(window.boxes.texts[0].find(": MAXBUFSIZE (System Initialization"),
                        std::string::npos)
                  << window.boxes.texts[0];
            }));
  const std::vector<QString> after = storedValues();
  ASSERT_EQ(after.size(), 26u);
  EXPECT_EQ(after[0], "MINE");
  EXPECT_EQ(after[2], "8192");
}

// The start-up check on a broken installation, through the real error box: the message
// is the engine's own, word for word, and the box's details say what the status means, its
// cause and what to do.
TEST_F(RealEngineWindow, StartUpFailuresExplainThemselvesInTheBoxsDetails) {
  const fs::path fixtureLibrary = RAVELSTONE_DEPENDENT_LIBRARY;
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    const char* status;
    const char* name;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"registry garbage", [&] { writeBytes(registryFile, "garbage\n"); }, "3E01",
       "STORE_NO_REGISTRY", registryFile.string() + ":1: not a registry file"},
      {"registry a folder",
       [&] {
         fs::remove(registryFile);
         fs::create_directory(registryFile);
       },
       "3E01", "STORE_NO_REGISTRY", registryFile.string() + ": a folder, not a registry file"},
      {"library missing", [&] { fs::remove(engineFile); }, "2108", "LIBRARY_NOT_FOUND",
       "DBE32.DLL: no such file in " + engineFile.parent_path().string()},
      {"library corrupt", [&] { writeBytes(engineFile, std::string(4096, 'x')); }, "2109",
       "LIBRARY_LOAD_FAILED", engineFile.string() + ": "},
      {"library's dependency missing",
       [&] { fs::copy_file(fixtureLibrary, engineFile, fs::copy_options::overwrite_existing); },
       "2109", "LIBRARY_LOAD_FAILED", "ravelstone-fixture-dependency"},
  };
  const std::string registryText = readBytes(registryFile);
  const std::string libraryBytes = readBytes(engineFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    EXPECT_EQ(0, inChild([&] {
                const auto registry = platform::makeRegistryFile(registryFile.string());
                const auto loader = platform::makeSystemLibraryLoader();
                const auto boxes = platform::makeMessageBoxes();
                dbe::EngineLink link(*loader, *registry);
                const ShownBox shown = ShowAndRead([&] { dbe::CheckDBE(link, *boxes); });
                EXPECT_EQ(shown.text.toStdString(), EngineError(c.status));
                const std::string details = shown.details.toStdString();
                EXPECT_TRUE(details.starts_with(std::string("$") + c.status + " " + c.name + ": "))
                    << details;
                EXPECT_THAT(details, testing::HasSubstr("\nCause: "));
                EXPECT_THAT(details, testing::HasSubstr(c.cause));
                EXPECT_THAT(details, testing::HasSubstr("\nWhat to do: "));
                EXPECT_EQ(shown.detailsInTheTree, shown.details);
              }))
        << "see the child's failures above";
    fs::remove_all(registryFile);
    writeBytes(registryFile, registryText);
    writeBytes(engineFile, libraryBytes);
  }
}

}  // namespace
