// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Stand-ins for everything the main window reaches, and a fixture that builds the
// window on them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConfigAccess.h"
#include "ExceptionDisplay.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "FormServices.h"
#include "HeldSession.h"
#include "MessageBoxes.h"
#include "PlacementStore.h"
#include "ProfileFile.h"
#include "SettingsCatalogue.h"
#include "SettingsFileLocation.h"
#include "Shell.h"
#include "StandardPaths.h"
#include "SystemInfo.h"
#include "TForm1.h"
#include "VersionInfo.h"

namespace editor_test {

// Engine values by address; an address it does not hold reads as "" (a missing entry).
// As the engine does, a held session keeps its changes pending, sees them in its own
// readings, and stores them at its commit or drops them.
class FakeConfig : public dbe::ConfigAccess {
 public:
  std::map<std::string, std::string> values;  // what is stored
  std::vector<std::string> gets;
  std::vector<std::pair<std::string, std::string>> sets;
  int failAtCall = 0;  // 1-based number of the get or set that fails; 0: none

  std::string get(const std::string& address) override {
    FailIfDue();
    gets.push_back(address);
    if (pending_) {
      const auto it = pending_->find(address);
      if (it != pending_->end()) return it->second;
    }
    const auto it = values.find(address);
    return it == values.end() ? std::string() : it->second;
  }
  void set(const std::string& address, const std::string& value) override {
    FailIfDue();
    sets.emplace_back(address, value);
    (pending_ ? *pending_ : values)[address] = value;
  }

  void holdChanges() { pending_.emplace(); }
  void storeChanges() {
    for (auto& [address, value] : *pending_) values[address] = value;
    pending_.reset();
  }
  void dropChanges() { pending_.reset(); }

 private:
  void FailIfDue() {
    if (++calls_ == failAtCall) throw dbe::EDBEngineError(0x2101);
  }
  int calls_ = 0;
  std::optional<std::map<std::string, std::string>> pending_;  // while a session is held
};

class FakeInstallation : public dbe::InstallationQueries {
 public:
  std::uint16_t platform = 1;
  std::string dllPath = "/opt/dbe/Dbe32.dll";
  std::string configFile = "/opt/dbe/DBE32.CFG";
  std::optional<std::string> dllPathFailure;  // ERegistryException message

  std::uint16_t platformId() override { return platform; }
  std::string dbeDllPath() override {
    if (dllPathFailure) throw dbe::ERegistryException(*dllPathFailure);
    return dllPath;
  }
  std::string dbeConfigFile() override { return configFile; }
};

class FakeVersions : public platform::VersionQuery {
 public:
  std::map<std::string, platform::VersionInfo> files;
  std::optional<platform::VersionInfo> read(const std::string& path) const override {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

class FakeProfile : public platform::ProfileFile {
 public:
  struct Write {
    std::string path, section, key, value;
  };
  std::map<std::pair<std::string, std::string>, std::string> values;
  std::vector<Write> writes;  // the entries of every replace done, in order
  int failAtWrite = 0;        // 1-based number of the replace refused whole; 0: none
  mutable int reads = 0;

  mutable std::vector<std::string> readPaths;

  std::string readString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& defaultValue) const override {
    ++reads;
    readPaths.push_back(path);
    const auto it = values.find({section, key});
    return it == values.end() ? defaultValue : it->second;
  }
  // One replace, as the real file's: every entry or, when refused, none.
  platform::ProfileWriteResult writeEntries(
      const std::string& path, const std::vector<platform::ProfileEntry>& entries) override {
    if (++writeCalls_ == failAtWrite) return {false, 0};
    for (const platform::ProfileEntry& entry : entries) {
      writes.push_back({path, entry.section, entry.key, entry.value});
      values[{entry.section, entry.key}] = entry.value;
    }
    return {true, 0};
  }

 private:
  int writeCalls_ = 0;
};

class FakePlacement : public platform::PlacementStore {
 public:
  std::map<QString, int> values;
  std::optional<int> readInt(const QString& name) const override {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void writeInt(const QString& name, int value) override { values[name] = value; }
};

class FakeMessageBoxes : public platform::MessageBoxes {
 public:
  enum class Icon { Error, Information };
  struct Shown {
    std::string caption, text;  // UTF-8
    bool cursorOverridden;
    std::string details;  // empty when the box has none
    Icon icon = Icon::Error;
  };
  std::vector<Shown> shown;
  void showError(const std::string& caption, const std::string& text) override {
    showErrorWithDetails(caption, text, {});
  }
  void showErrorWithDetails(const std::string& caption, const std::string& text,
                            const std::string& details) override {
    shown.push_back({caption, text, QApplication::overrideCursor() != nullptr, details});
  }
  void showInformation(const std::string& caption, const std::string& text) override {
    shown.push_back(
        {caption, text, QApplication::overrideCursor() != nullptr, {}, Icon::Information});
  }
};

class FakeSystem : public platform::SystemInfo {
 public:
  std::uint16_t platformId() const override { return 0; }
  std::uint64_t physicalMemoryBytes() const override { return 0; }
  platform::OsRelease osRelease() const override { return {}; }
};

class FakeFiles : public platform::FileSystem {
 public:
  std::set<std::string> existing;
  mutable std::vector<std::string> madeFolders;

  std::set<std::string> otherKinds;  // FIFOs, folders: names taken by no regular file

  bool fileExists(const std::string& path) const override { return existing.count(path) != 0; }
  bool nameTaken(const std::string& path) const override {
    return fileExists(path) || otherKinds.count(path) != 0;
  }
  bool makeFolders(const std::string& folder) const override {
    madeFolders.push_back(folder);
    return true;
  }
};

class FakePaths : public platform::StandardPaths {
 public:
  std::string userFolder = "/home/user/.config";
  std::vector<std::string> systemFolders{"/etc/xdg"};
  std::string userConfigFolder() const override { return userFolder; }
  std::vector<std::string> systemConfigFolders() const override { return systemFolders; }
};

// The engine's session over the fake engine: its changes are held until the commit,
// which stores them, and dropped when the session is abandoned.
class FakeHeldSession : public dbe::HeldSession {
 public:
  explicit FakeHeldSession(FakeConfig& config) : config_(config) {}
  int begins = 0;
  int commits = 0;
  int abandons = 0;
  // Run at the commit before the changes are stored: another writer's work.
  std::function<void()> beforeCommit;
  // The commit's failure, once; 0: the commit succeeds.
  std::uint16_t commitFailure = 0;
  void begin() override {
    ++begins;
    config_.holdChanges();
    held_ = true;
  }
  void commit() override {
    ++commits;
    held_ = false;
    if (beforeCommit) std::exchange(beforeCommit, nullptr)();
    if (const std::uint16_t failure = std::exchange(commitFailure, 0)) {
      config_.dropChanges();
      throw dbe::EDBEngineError(failure);
    }
    config_.storeChanges();
  }
  void abandon() noexcept override {
    if (!held_) return;
    ++abandons;
    config_.dropChanges();
    held_ = false;
  }

 private:
  FakeConfig& config_;
  bool held_ = false;
};

class FakeShell : public platform::Shell {
 public:
  bool open(const QUrl&) override { return false; }
};

// The value the fake engine holds for a row: "TRUE" for FALSE/TRUE rows, else a text
// that names the row.
inline std::string EngineValueFor(const editor::CatalogueRow& row) {
  return row.kind == editor::ControlKind::FalseTrueBox ? "TRUE"
                                                       : "v" + std::to_string(row.position);
}

// Builds the window on fakes; the engine holds a value for every address.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    editor::IsWinNT = false;
    editor::SetApplicationTitle(QString());
    editor::SetExceptionMessageBoxes(&boxes);
    for (const editor::CatalogueRow& row : editor::SettingsCatalogue())
      config.values[std::string(row.address)] = EngineValueFor(row);
  }
  ~FormTest() override {
    form.reset();
    editor::SetExceptionMessageBoxes(nullptr);
    editor::IsWinNT = false;
  }

  editor::TForm1& MakeForm() {
    form = std::make_unique<editor::TForm1>(Services());
    return *form;
  }

  // Makes the window and shows it, active, as a user meets it.
  void Show() {
    MakeForm();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  editor::FormServices Services() {
    locations_.push_back(std::make_unique<settings::SettingsFileLocation>(
        installationKind, settingsPath, paths, files));
    return editor::FormServices{
        config,
        session,
        installation,
        versions,
        profile,
        *locations_.back(),
        placement,
        editor::AboutBoxServices{"/opt/ravelstone/bin/ravelstone", versions, system, files, shell}};
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    auto* control = form->findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QLineEdit* Edit(std::string_view name) const {
    return Find<QLineEdit>(std::string(name).c_str());
  }
  QComboBox* Combo(std::string_view name) const {
    return Find<QComboBox>(std::string(name).c_str());
  }
  void Click(const char* button) const { Find<QAbstractButton>(button)->click(); }
  // The text a row's control shows: an edit box's text or a list's chosen item.
  QString Shown(const editor::CatalogueRow& row) const {
    if (row.kind == editor::ControlKind::EditBox) return Edit(row.control)->text();
    return Combo(row.control)->currentText();
  }

  FakeConfig config;
  FakeInstallation installation;
  FakeVersions versions;
  FakeProfile profile;
  FakePlacement placement;
  FakeMessageBoxes boxes;
  FakeSystem system;
  FakeFiles files;
  FakeShell shell;
  FakePaths paths;
  FakeHeldSession session{config};
  std::string settingsPath = "/opt/ravelstone/bin/ravelstone.INI";
  settings::Installation installationKind = settings::Installation::Relocatable;
  std::vector<std::unique_ptr<settings::SettingsFileLocation>> locations_;  // one per window
  std::unique_ptr<editor::TForm1> form;
};

}  // namespace editor_test
