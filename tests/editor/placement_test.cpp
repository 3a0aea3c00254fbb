// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "FormFakes.h"
#include "FormPlacement.h"
#include "PlacementStore.h"

#include <limits>

namespace {

using editor_test::FormTest;

// Checks where the window opens and what is remembered when it goes away. The first test covers
// the position arithmetic alone. The form tests pass places through the fixture's placement map,
// which is read when a form is made and holds the new place once that form is destroyed. A stored
// corner off the screen discards the stored size too, and the window is centred. The store tests
// run the real per-user store on a temporary folder.
QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }

TEST(Placement, OffScreenAndCentredPositions) {
  const QSize screen(800, 600);
  EXPECT_FALSE(editor::IsOffScreen(0, 0, screen));
  // The limits are inclusive: a corner at exactly 800, 600 still counts as on the screen, while
  // 801 or 601 on one axis is enough to be off it.
  EXPECT_FALSE(editor::IsOffScreen(800, 600, screen));
  EXPECT_TRUE(editor::IsOffScreen(-4, 10, screen));
  EXPECT_TRUE(editor::IsOffScreen(10, -1, screen));
  EXPECT_TRUE(editor::IsOffScreen(801, 10, screen));
  EXPECT_TRUE(editor::IsOffScreen(10, 601, screen));
  EXPECT_EQ(editor::CentredPosition({692, 528}, {1024, 768}), QPoint(166, 120));
  // Half of 1024 - 693 = 331 is 165.5 and half of 768 - 529 = 239 is 119.5; both lose the
  // fraction.
  EXPECT_EQ(editor::CentredPosition({693, 529}, {1024, 768}), QPoint(165, 119));
  // A window larger than the screen gets a negative corner, (800 - 900) / 2 = -50, with no
  // clamping to 0.
  EXPECT_EQ(editor::CentredPosition({900, 700}, {800, 600}), QPoint(-50, -50));
}

class PlacementTest : public FormTest {
 protected:
  // Shows the window as the start-up does and waits until it is on the screen.
  void Show() {
    // Builds a form only if there is none, so a test may call MakeForm first and look at it
    // unshown, or reset the form and call Show again to reopen it.
    if (!form) MakeForm();
    form->show();
    // A failed assertion here leaves Show but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
  }
  // Uses the size with the frame, because pos() also counts from the frame's corner.
  QPoint Centred() const { return editor::CentredPosition(form->frameGeometry().size(), Screen()); }
};

TEST_F(PlacementTest, NothingStoredCentresTheWindowAtItsSize) {
  Show();
  const QSize designed = form->size();
  EXPECT_EQ(form->pos(), Centred());
  EXPECT_EQ(form->size(), designed);
}

TEST_F(PlacementTest, StoredPlaceOffTheScreenCentresTheWindow) {
  // The left of -4 alone puts this place off the screen; the top would be acceptable.
  placement.values = {{"Ravelstone_Form1_left", -4},
                      {"Ravelstone_Form1_top", 20},
                      {"Ravelstone_Form1_width", 700},
                      {"Ravelstone_Form1_height", 540}};
  Show();
  EXPECT_EQ(form->pos(), Centred());
  EXPECT_NE(form->width(), 700);
}

TEST_F(PlacementTest, StoredPlaceOnTheScreenIsApplied) {
  placement.values = {{"Ravelstone_Form1_left", 30},
                      {"Ravelstone_Form1_top", 40},
                      {"Ravelstone_Form1_width", 700},
                      {"Ravelstone_Form1_height", 540}};
  MakeForm();
  // Asked for before the window is first shown, where a window manager puts the frame.
  EXPECT_EQ(form->pos(), QPoint(30, 40));
  Show();
  EXPECT_EQ(form->pos(), QPoint(30, 40));
  EXPECT_EQ(form->size(), QSize(700, 540));
}

TEST_F(PlacementTest, SavedWhenTheWindowGoesAway) {
  Show();
  form->move(12, 34);
  form->resize(720, 550);
  QApplication::processEvents();
  form.reset();
  // Comparing whole maps also catches a missing or an extra key.
  EXPECT_EQ(placement.values, (std::map<QString, int>{{"Ravelstone_Form1_left", 12},
                                                      {"Ravelstone_Form1_top", 34},
                                                      {"Ravelstone_Form1_width", 720},
                                                      {"Ravelstone_Form1_height", 550}}));
}

TEST_F(PlacementTest, MaximisedWindowReopensOverTheWorkArea) {
  Show();
  form->showMaximized();
  // Maximising is up to the window system and may finish later, so the size is read only once the
  // state has changed.
  QTRY_VERIFY(form->isMaximized());
  const QSize maximised = form->size();
  form.reset();
  const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(placement.values,
            (std::map<QString, int>{{"Ravelstone_Form1_left", workArea.x()},
                                    {"Ravelstone_Form1_top", workArea.y()},
                                    {"Ravelstone_Form1_width", maximised.width()},
                                    {"Ravelstone_Form1_height", maximised.height()}}));
  // The form is gone, so this makes a new one, which reads the values just saved.
  Show();
  EXPECT_EQ(form->pos(), workArea.topLeft());
  EXPECT_EQ(form->size(), maximised);
}

// The per-user store on a folder of the test's own: what one run writes, the next reads.
class PlacementStoreTest : public ::testing::Test {
 protected:
  PlacementStoreTest() {
    // setPath affects only QSettings objects created afterwards, so it has to run before a test
    // makes its store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  }
  ~PlacementStoreTest() override {
    // The path holds for the whole process; left alone, it would send later tests to a folder that
    // is removed when home is destroyed, right after this body.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
  QString StoreFile() const { return home.filePath("Ravelstone/Ravelstone.conf"); }

  QTemporaryDir home;
};

TEST_F(PlacementStoreTest, WhatOneRunWritesTheNextReads) {
  const std::pair<const char*, int> kValues[] = {
      {"Ravelstone_Form1_left", -4},
      {"Ravelstone_Form1_top", 0},
      {"Ravelstone_Form1_width", std::numeric_limits<int>::max()},
      {"Ravelstone_Form1_height", std::numeric_limits<int>::min()},
  };
  {
    const auto firstRun = platform::makePlacementStore();
    for (const auto& [name, value] : kValues) {
      // Nothing stored must differ from a stored 0, which is a valid coordinate and one of the
      // values written here.
      EXPECT_EQ(firstRun->readInt(name), std::nullopt) << name;
      firstRun->writeInt(name, value);
    }
  }
  ASSERT_TRUE(QFileInfo::exists(StoreFile()));
  const auto nextRun = platform::makePlacementStore();
  for (const auto& [name, value] : kValues) EXPECT_EQ(nextRun->readInt(name), value) << name;
  EXPECT_EQ(nextRun->readInt("Ravelstone_Form2_left"), std::nullopt);
}

TEST_F(PlacementStoreTest, AValueThatIsNoNumberReadsAsNothingStored) {
  {
    QSettings file(StoreFile(), QSettings::IniFormat);
    file.setValue("Ravelstone_Form1_left", "left");
    // An empty text must not be taken for 0, since that would pass as a real position.
    file.setValue("Ravelstone_Form1_top", "");
    file.setValue("Ravelstone_Form1_width", "700");
  }
  const auto store = platform::makePlacementStore();
  EXPECT_EQ(store->readInt("Ravelstone_Form1_left"), std::nullopt);
  EXPECT_EQ(store->readInt("Ravelstone_Form1_top"), std::nullopt);
  EXPECT_EQ(store->readInt("Ravelstone_Form1_width"), 700);
}

}  // namespace
