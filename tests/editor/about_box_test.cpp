// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The about box as a user meets it, with fake platform services.
#include "AboutBox.h"
#include "AboutText.h"
#include "ExceptionDisplay.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "FormServices.h"
#include "MessageBoxes.h"
#include "Shell.h"
#include "SystemInfo.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <vector>

namespace editor {
namespace {

// Drives the real about box through its modal showing and checks what a user sees, clicks, types
// and hears, with fakes answering for version data, memory, files, the desktop shell and message
// boxes. Each test sets the fakes' public fields, then hands a callback to the fixture's
// showAndUse, which runs it inside the box's own event loop and closes the box if it is still
// open. What the box did is read back afterwards from the fakes' records. Failure messages do not
// travel with the services: they reach the fake message boxes through the pointer installed in
// SetUp, so that pointer has to be in place before a box is shown.
class FakeVersions : public platform::VersionQuery {
 public:
  // Answers for any path; nullopt stands for a program file without version data.
  std::optional<platform::VersionInfo> record;
  std::optional<platform::VersionInfo> read(const std::string&) const override { return record; }
};

class FakeSystem : public platform::SystemInfo {
 public:
  // In bytes: 65536 * 1024 is 64 MiB, which the box shows as 65536 Kb with the locale's digit
  // grouping.
  std::uint64_t memory = 65536ull * 1024;
  std::uint16_t platformId() const override { return platform::kThisPlatformId; }
  std::uint64_t physicalMemoryBytes() const override { return memory; }
  platform::OsRelease osRelease() const override { return {"Linux", 6, 1}; }
};

class FakeFiles : public platform::FileSystem {
 public:
  // Empty at the start of a test, so no file exists until a test names it by its full path.
  std::set<std::string> existing;
  bool fileExists(const std::string& path) const override { return existing.count(path) > 0; }
};

class FakeShell : public platform::Shell {
 public:
  bool succeeds = true;
  // Recorded even when open reports failure, so a test can tell a failed launch from one never
  // tried.
  std::vector<QUrl> opened;
  bool open(const QUrl& url) override {
    opened.push_back(url);
    return succeeds;
  }
};

class FakeMessageBoxes : public platform::MessageBoxes {
 public:
  // Caption first, then text, in the order shown.
  std::vector<std::pair<std::string, std::string>> shown;
  void showError(const std::string& caption, const std::string& text) override {
    shown.emplace_back(caption, text);
  }
};

// The memory line as a user of each locale reads it, for 64 MiB and 2 GiB of memory.
// The locale is the one the test runs under (LC_ALL, else LC_NUMERIC, else LANG).
struct LocaleMemoryLines {
  // Spelled as in the environment variables; hyphens and letter case do not matter, since the
  // lookup normalises both sides.
  const char* locale;
  const char* small;
  const char* large;
};
// A locale that is not in this table makes the memory test skip, not fail.
constexpr LocaleMemoryLines kMemoryLines[] = {
    {"C", "65,536 Kb", "2,097,152 Kb"},
    {"C.UTF-8", "65,536 Kb", "2,097,152 Kb"},
    {"POSIX", "65,536 Kb", "2,097,152 Kb"},
    {"en_US.UTF-8", "65,536 Kb", "2,097,152 Kb"},
    {"de_DE.UTF-8", "65.536 Kb", "2.097.152 Kb"},
    {"fr_FR.UTF-8", "65\u202F536 Kb", "2\u202F097\u202F152 Kb"},  // narrow no-break space
    {"de_CH.UTF-8", "65\u2019536 Kb", "2\u2019097\u2019152 Kb"},  // right single quote
};

// The first variable that is not empty wins, so one set to the empty text counts as unset. With
// LC_ALL="" and LC_NUMERIC="de_DE.UTF-8" the result is "de_DE.UTF-8", whatever LANG says.
QString TestLocale() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return value;
  }
  return "C";
}

// "de_DE.UTF-8" and "de_DE.utf8" name the same locale.
QString Normalised(QString locale) { return locale.remove('-').toLower(); }

// Returns a pointer into the static table, or nullptr when the test's locale has no entry. For
// example LANG=de_DE.utf8 becomes "de_de.utf8", as does the table's "de_DE.UTF-8", so the two
// match.
const LocaleMemoryLines* MemoryLinesHere() {
  for (const LocaleMemoryLines& lines : kMemoryLines) {
    if (Normalised(lines.locale) == Normalised(TestLocale())) return &lines;
  }
  return nullptr;
}

// Builds a version record with one translation. The string table's key is that translation's two
// numbers written as eight hex digits, 0x0409 and 0x04E4 giving "040904E4", so the two lines have
// to be changed together.
platform::VersionInfo programRecord(const char* fileVersion) {
  platform::VersionInfo info;
  info.translations = {{0x0409, 0x04E4}};
  info.stringTables["040904E4"] = {{"FileVersion", fileVersion},
                                   {"LegalCopyright", "Copyright (C) The Ravelstone project"}};
  return info;
}

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    versions.record = programRecord("1.0.1.0");
    // The tests expect this title in the window title and as the caption of an error message.
    SetApplicationTitle("Ravelstone");
    SetExceptionMessageBoxes(&messages);
  }
  // The message boxes are a member of the fixture and go away with it, so the global pointer to
  // them must be cleared after each test.
  void TearDown() override { SetExceptionMessageBoxes(nullptr); }

  AboutBoxServices services() { return {"/opt/rs/bin/ravelstone", versions, system, files, shell}; }

  // Shows the box and runs `use` on it once it is up; closes it afterwards when `use`
  // left it open. Returns whether a box was seen at all.
  bool showAndUse(const std::function<void(QDialog&)>& use) {
    // Stays false when the timer finds no modal dialog, which is why callers wrap the call in
    // ASSERT_TRUE: otherwise checks inside a callback that never ran would pass unnoticed.
    bool seen = false;
    QTimer timer;
    timer.setSingleShot(true);
    // A failed ASSERT inside the callback returns only from the callback. The box is still closed
    // below and the test goes on after showAndUse.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen = true;
      use(*box);
      // Without this the modal loop would keep running and the test would hang.
      if (box->isVisible()) box->reject();
    });
    // Started before the box is shown because ShowAboutBox blocks until the box closes. A zero
    // timeout fires only once an event loop runs, and here that is the box's own. If ShowAboutBox
    // throws, the timer is destroyed on the way out and the callback never runs.
    timer.start(0);
    ShowAboutBox(nullptr, services());
    return seen;
  }

  // A missing label gives a text such as "<no lblOs>", so a comparison fails with the label's name
  // in its output instead of crashing on a null pointer.
  static QString text(QDialog& box, const char* name) {
    auto* label = box.findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QString("<no %1>").arg(name);
  }

  FakeVersions versions;
  FakeSystem system;
  FakeFiles files;
  FakeShell shell;
  FakeMessageBoxes messages;
};

TEST_F(AboutBoxTest, ShowsTheProgramAndThePlatform) {
  ASSERT_TRUE(showAndUse([](QDialog& box) {
    EXPECT_EQ(box.windowTitle(), "About Ravelstone");
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box.size(), QSize(344, 293));
    EXPECT_EQ(text(box, "lblTitle"), "Ravelstone");
    EXPECT_TRUE(box.findChild<QLabel*>("lblTitle")->font().bold());
    EXPECT_EQ(text(box, "lblVersion"), "Version 1.0.1");
    EXPECT_EQ(text(box, "lblCopyright"), "Copyright (C) The Ravelstone project");
    EXPECT_EQ(text(box, "lblAuthor"), "The Ravelstone project");
    EXPECT_EQ(text(box, "lblEmail"), "ravelstone@users.noreply.invalid");
    EXPECT_EQ(text(box, "lblText"), "");
    EXPECT_EQ(text(box, "lblUrl"), "https://ravelstone.invalid/");
    EXPECT_EQ(text(box, "lblMemoryCaption"), "Physical memory available :");
    EXPECT_EQ(text(box, "lblOs"), "Linux 6.1");
    for (const char* link : {"lblEmail", "lblUrl"}) {
      auto* label = box.findChild<QLabel*>(link);
      EXPECT_TRUE(label->font().underline()) << link;
      EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor) << link;
    }
    EXPECT_FALSE(box.findChild<QLabel*>("imgIcon")->pixmap().isNull());
    EXPECT_EQ(box.findChild<QLabel*>("imgPicture")->pixmap().size(), QSize(190, 71));
    EXPECT_TRUE(box.findChild<QPushButton*>("btnOK")->isDefault());
  }));
}

TEST_F(AboutBoxTest, MemoryLineFollowsTheUsersLocale) {
  const LocaleMemoryLines* expected = MemoryLinesHere();
  if (expected == nullptr)
    GTEST_SKIP() << "no memory lines written down for " << TestLocale().toStdString();
  // The extra 1023 bytes are one short of another Kb, so the first line shows that the division
  // rounds down: 67109887 / 1024 gives 65536. The second amount is exactly 2097152 Kb.
  for (const auto& [bytes, line] : {std::pair{65536ull * 1024 + 1023, expected->small},
                                    std::pair{2048ull * 1024 * 1024, expected->large}}) {
    system.memory = bytes;
    // The init capture copies the pointer under the same name, because C++17 does not let a lambda
    // capture a structured binding directly.
    ASSERT_TRUE(showAndUse([&, line = line](QDialog& box) {
      EXPECT_EQ(text(box, "lblMemory"), QString::fromUtf8(line)) << TestLocale().toStdString();
      EXPECT_EQ(box.findChild<QLabel*>("lblMemory")->alignment() & Qt::AlignHorizontal_Mask,
                Qt::AlignRight);
    }));
  }
}

TEST_F(AboutBoxTest, IsBuiltAnewAtEveryShowing) {
  QString firstMemory;
  QDialog* firstBox = nullptr;
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    firstMemory = text(box, "lblMemory");
    firstBox = &box;
  }));
  // The pointer may dangle by now, so it is only compared as an address and must not be
  // dereferenced.
  EXPECT_TRUE(QApplication::topLevelWidgets().indexOf(firstBox) < 0)
      << "the box outlived its showing";

  system.memory = 2048ull * 1024 * 1024;
  versions.record = std::nullopt;
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    EXPECT_NE(text(box, "lblMemory"), firstMemory);
    EXPECT_EQ(text(box, "lblVersion"), "Version ");
    EXPECT_EQ(text(box, "lblCopyright"), "");
  }));
}

TEST_F(AboutBoxTest, RefusesToOpenForABadBuildNumber) {
  // The fourth part is never displayed, yet it is still converted to a number, and "x" makes that
  // fail before any box appears.
  versions.record = programRecord("1.0.1.x");
  bool shown = true;
  try {
    shown = showAndUse([](QDialog&) {});
    ADD_FAILURE() << "no exception";
  } catch (const dbe::EConvertError& e) {
    EXPECT_EQ(e.message(), "'x' is not a valid integer value");
    shown = false;
  }
  EXPECT_FALSE(shown);
}

TEST_F(AboutBoxTest, ClosesWithOkEnterAndEscape) {
  const std::function<void(QDialog&)> closers[] = {
      [](QDialog& box) { QTest::mouseClick(box.findChild<QPushButton*>("btnOK"), Qt::LeftButton); },
      [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); },
      [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); },
      [](QDialog& box) { box.close(); },
  };
  for (std::size_t i = 0; i < std::size(closers); ++i) {
    // Each way of closing gets a fresh box. The check runs inside the callback, before showAndUse
    // could close the box itself and hide a closer that did nothing.
    ASSERT_TRUE(showAndUse([&](QDialog& box) {
      closers[i](box);
      EXPECT_FALSE(box.isVisible()) << "closer " << i;
    }));
  }
}

TEST_F(AboutBoxTest, EmailLineStartsTheMailProgram) {
  shell.succeeds = false;  // a missing mail program goes unreported
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    QTest::mouseClick(box.findChild<QLabel*>("lblEmail"), Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
  }));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0], QUrl("mailto:ravelstone@users.noreply.invalid"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AboutBoxTest, WebLineOpensTheAddressOrReportsOverTheOpenBox) {
  for (bool succeeds : {true, false}) {
    // A new fake drops the addresses recorded in the previous pass, so the count of one below
    // holds for each pass.
    shell = FakeShell();
    shell.succeeds = succeeds;
    messages.shown.clear();
    ASSERT_TRUE(showAndUse([&](QDialog& box) {
      QTest::mouseClick(box.findChild<QLabel*>("lblUrl"), Qt::LeftButton);
      EXPECT_TRUE(box.isVisible());
    }));
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QUrl("https://ravelstone.invalid/"));
    if (succeeds) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      // The box is given no message service of its own; this report arrives through the pointer
      // set in SetUp.
      EXPECT_EQ(messages.shown[0].first, "Ravelstone");
      EXPECT_EQ(messages.shown[0].second, "Error while launching the default browser.");
    }
  }
}

// The links for a user without a mouse: Tab reaches them after OK, where the box opens;
// Enter and Space open the focused one as a click does; Enter on OK still closes.
TEST_F(AboutBoxTest, LinksAreReachedWithTabAndOpenWithEnterOrSpace) {
  const auto focused = [](QDialog& box) {
    QWidget* widget = box.focusWidget();
    return widget != nullptr ? widget->objectName() : QString("<nothing>");
  };
  // Looks up the focused widget at each press, so a key goes wherever the previous one moved the
  // focus.
  const auto press = [](QDialog& box, Qt::Key key) { QTest::keyClick(box.focusWidget(), key); };
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    // Keyboard focus is only given to widgets of the active window, so the keys must wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_EQ(focused(box), "btnOK");
    // The last step goes once round the ring and leaves the focus on the mail link, where the
    // presses below start.
    for (const char* next : {"lblEmail", "lblUrl", "btnOK", "lblEmail"}) {
      press(box, Qt::Key_Tab);
      EXPECT_EQ(focused(box), next);
    }
    // From the mail link: Enter opens mail, Tab and Space open the web address, Backtab and Space
    // open mail again. That is the order of the three addresses expected at the end.
    press(box, Qt::Key_Return);
    press(box, Qt::Key_Tab);
    press(box, Qt::Key_Space);
    press(box, Qt::Key_Backtab);
    press(box, Qt::Key_Space);
    // In a dialog, an Enter that the focused widget does not handle presses the default button, so
    // this fails if a link lets the key through.
    EXPECT_TRUE(box.isVisible()) << "a key on a link closed the box";
    press(box, Qt::Key_Tab);
    press(box, Qt::Key_Tab);
    ASSERT_EQ(focused(box), "btnOK");
    press(box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
  }));
  EXPECT_EQ(shell.opened, (std::vector<QUrl>{QUrl("mailto:ravelstone@users.noreply.invalid"),
                                             QUrl("https://ravelstone.invalid/"),
                                             QUrl("mailto:ravelstone@users.noreply.invalid")}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AboutBoxTest, AFocusedLinkIsDrawnWithItsFocus) {
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    auto* link = box.findChild<QLabel*>("lblEmail");
    // The focus starts on OK, so this picture shows the link without it; one Tab then moves the
    // focus here.
    const QImage unfocused = link->grab().toImage();
    QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(link->hasFocus());
    EXPECT_NE(link->grab().toImage(), unfocused);
  }));
}

// What a screen reader is told: a link, by its text, that can be pressed.
TEST_F(AboutBoxTest, ScreenReadersAnnounceTheLinksAsLinks) {
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    for (const char* name : {"lblEmail", "lblUrl"}) {
      QAccessibleInterface* reader =
          QAccessible::queryAccessibleInterface(box.findChild<QLabel*>(name));
      ASSERT_NE(reader, nullptr) << name;
      EXPECT_EQ(reader->role(), QAccessible::Link) << name;
      EXPECT_EQ(reader->text(QAccessible::Name), text(box, name)) << name;
      EXPECT_TRUE(reader->state().focusable) << name;
      ASSERT_NE(reader->actionInterface(), nullptr) << name;
      EXPECT_TRUE(reader->actionInterface()->actionNames().contains(
          QAccessibleActionInterface::pressAction()))
          << name;
    }
    // These are labels too, which shows that the link role is given to the two links and not to
    // labels in general.
    for (const char* name : {"lblAuthor", "imgIcon"}) {
      EXPECT_NE(QAccessible::queryAccessibleInterface(box.findChild<QLabel*>(name))->role(),
                QAccessible::Link)
          << name;
    }
    // Pressing through the accessibility interface has to open the address just as a click does.
    QAccessible::queryAccessibleInterface(box.findChild<QLabel*>("lblUrl"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
  }));
  EXPECT_EQ(shell.opened, std::vector<QUrl>{QUrl("https://ravelstone.invalid/")});
}

TEST_F(AboutBoxTest, IconDoubleClickOpensTheTextFileOnlyWhenItExists) {
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    QTest::mouseDClick(box.findChild<QLabel*>("imgIcon"), Qt::LeftButton);
    EXPECT_TRUE(box.isVisible());
  }));
  // No file is listed as existing yet, so the double click must not reach the shell at all.
  EXPECT_TRUE(shell.opened.empty());

  // The text file's path is the program's path from services() with ".txt" added.
  files.existing = {"/opt/rs/bin/ravelstone.txt"};
  ASSERT_TRUE(showAndUse([&](QDialog& box) {
    QTest::mouseClick(box.findChild<QLabel*>("imgIcon"), Qt::LeftButton);
    EXPECT_TRUE(shell.opened.empty()) << "a single click opens nothing";
    QTest::mouseDClick(box.findChild<QLabel*>("imgIcon"), Qt::LeftButton);
  }));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile("/opt/rs/bin/ravelstone.txt"));
}

}  // namespace
}  // namespace editor
