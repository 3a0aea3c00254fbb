// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QStatusBar>

#include "FormFakes.h"

namespace {

using editor_test::FormTest;

// Runs the form's creation against the fixture's fakes and checks the caption, boxes, status bar
// and messages it leaves. Tests set up the fakes before MakeForm, since creation reads them. The
// failure tests depend on the order of creation: caption and flag, then engine version, then
// settings, and the status bar message last, so what is still untouched shows where it stopped.
class FormCreate : public FormTest {
 protected:
  QString Status() const { return Find<QStatusBar>("StatusBar1")->currentMessage(); }
};

TEST_F(FormCreate, PlatformSetsCaptionAndFlag) {
  struct Case {
    std::uint16_t platform;
    bool nt;
    const char* caption;
  };
  for (const Case& c : {Case{1, false, "DBE Configuration Settings Windows 95/98"},
                        Case{2, true, "DBE Configuration Settings Windows NT"},
                        Case{0, false, "DBE Configuration Settings"},
                        Case{3, false, "DBE Configuration Settings"}}) {
    SCOPED_TRACE(c.platform);
    // The flag is global and outlives each form, so it is cleared here; otherwise the true from
    // platform 2 could carry over into the platform 0 case.
    editor::IsWinNT = false;
    installation.platform = c.platform;
    MakeForm();
    EXPECT_EQ(form->windowTitle(), c.caption);
    EXPECT_EQ(editor::IsWinNT, c.nt);
    EXPECT_EQ(editor::Form1, form.get());
  }
  EXPECT_EQ(editor::ApplicationTitle(), "Ravelstone");
  form.reset();
  EXPECT_EQ(editor::Form1, nullptr);
}

TEST_F(FormCreate, ShowsEngineVersionAndDefaultConfigurationFile) {
  platform::VersionInfo info;
  // Each half holds two 16-bit parts, high word first: 0x00050001 gives 5 and 1, 0x00000009 gives
  // 0 and 9, hence 5.1.0.9.
  info.fileVersionMS = 0x00050001;
  info.fileVersionLS = 0x00000009;
  versions.files[installation.dllPath] = info;
  MakeForm();
  EXPECT_EQ(Edit("Edit28")->text(), "5.1.0.9");
  EXPECT_EQ(Status(), "Default configuration file: /opt/dbe/DBE32.CFG");
  EXPECT_EQ(Edit("Edit9")->text(), "v10");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FormCreate, LibraryWithoutVersionAndNoConfigurationFileEntry) {
  installation.configFile.clear();
  MakeForm();
  EXPECT_EQ(Edit("Edit28")->text(), "");
  EXPECT_EQ(Status(), "Default configuration file: ");
}

TEST_F(FormCreate, TheConfigurationFileIsShownAsTheFileSystemsText) {
  installation.configFile = "/opt/caf\xC3\xA9/DBE32.CFG";
  MakeForm();
  EXPECT_EQ(Status(), QString::fromUtf8("Default configuration file: /opt/caf\xC3\xA9/DBE32.CFG"));
}

TEST_F(FormCreate, ARegistryFailureEndsCreationAtThatStepAndTheWindowStillOpens) {
  installation.platform = 2;
  installation.dllPathFailure = "Invalid data type for 'DLLPATH'";
  MakeForm();
  EXPECT_EQ(form->windowTitle(), "DBE Configuration Settings Windows NT");
  EXPECT_TRUE(editor::IsWinNT);
  // The designed text is still there; a library merely lacking a version would have left the box
  // empty.
  EXPECT_EQ(Edit("Edit28")->text(), "Edit28");
  EXPECT_EQ(Edit("Edit1")->text(), "Edit1");
  EXPECT_EQ(Edit("Edit26")->text(), "Edit26");
  EXPECT_EQ(Combo("cmbLS")->currentIndex(), -1);
  EXPECT_TRUE(config.gets.empty());
  EXPECT_EQ(Status(), "");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Ravelstone");
  // a message ending in a quotation mark gets no full stop
  EXPECT_EQ(boxes.shown[0].text, "Invalid data type for 'DLLPATH'");
}

TEST_F(FormCreate, AGetConfigFailureLeavesTheStatusBarEmpty) {
  config.failAtCall = 26;
  MakeForm();
  EXPECT_EQ(Status(), "");
  // Values fetched before the failing 26th call stay in their boxes; nothing is rolled back.
  EXPECT_EQ(Edit("Edit24")->text(), "v25");
  EXPECT_EQ(Edit("Edit26")->text(), "Edit26");
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(FormCreate, ExitClosesTheWindow) {
  MakeForm();
  // Shown first, because a window never shown is already invisible and the check below would pass
  // without the trigger.
  form->show();
  form->findChild<QAction*>("Exit1")->trigger();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
