// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "FormFakes.h"

namespace {

using editor_test::FormTest;

// Compares the finished window with its design: the kind, place, contents and font of its
// controls, the bars and menu, resizing, scrolling and the Tab order. The two tables hold expected
// values and the tests look widgets up by object name, so renaming one breaks its lookup. The
// fixture builds and shows one form per test, with creation cut short so that no engine value
// overwrites the designed contents. Tests that resize let pending events run before they measure,
// so that layouts and scroll bars have settled.
struct Designed {
  // Object name handed to Find, and the trace text when a row fails.
  const char* name;
  const char* kind;  // Qt class
  // Position and size relative to the parent widget, which is what geometry() reports.
  QRect geometry;
  const char* text;  // caption or initial text
};

// The window's settings controls as designed: labels bold, boxes 177 x 21.
const std::vector<Designed> kControls = {
    {"Label12", "QLabel", {88, 32, 147, 13}, "Table Driver Settings..."},
    {"Label10", "QLabel", {8, 53, 52, 13}, "NET DIR"},
    {"Edit9", "QLineEdit", {155, 48, 177, 21}, "Edit9"},
    {"Label11", "QLabel", {8, 76, 81, 13}, "LANGDRIVER"},
    {"Edit10", "QLineEdit", {155, 71, 177, 21}, "Edit10"},
    {"Label13", "QLabel", {8, 100, 39, 13}, "LEVEL"},
    {"Edit11", "QLineEdit", {155, 95, 177, 21}, "Edit11"},
    {"Label9", "QLabel", {88, 128, 179, 13}, "System Initialization Settings... "},
    {"Label1", "QLabel", {8, 149, 81, 13}, "LANGDRIVER"},
    {"Edit1", "QLineEdit", {155, 144, 177, 21}, "Edit1"},
    {"Label2", "QLabel", {8, 172, 86, 13}, "LOCAL SHARE"},
    {"cmbLS", "QComboBox", {155, 167, 177, 21}, ""},
    {"Label3", "QLabel", {8, 196, 79, 13}, "MAXBUFSIZE"},
    {"Edit3", "QLineEdit", {155, 190, 177, 21}, "Edit3"},
    {"Label4", "QLabel", {8, 219, 111, 13}, "MAXFILEHANDLES"},
    {"Edit4", "QLineEdit", {155, 213, 177, 21}, "Edit4"},
    {"Label5", "QLabel", {8, 242, 57, 13}, "MEMSIZE"},
    {"Edit5", "QLineEdit", {155, 237, 177, 21}, "Edit5"},
    {"Label6", "QLabel", {8, 265, 76, 13}, "MINBUFSIZE"},
    {"Edit6", "QLineEdit", {155, 260, 177, 21}, "Edit6"},
    {"Label32", "QLabel", {8, 283, 90, 13}, "Windows 95/98"},
    {"Label7", "QLabel", {8, 297, 142, 13}, "SHAREDMEMLOCATION"},
    {"Edit7", "QLineEdit", {155, 291, 177, 21}, ""},
    {"Label33", "QLabel", {8, 315, 73, 13}, "Windows NT"},
    {"Label34", "QLabel", {8, 329, 142, 13}, "SHAREDMEMLOCATION"},
    {"Edit27", "QLineEdit", {155, 323, 177, 21}, ""},
    {"Label8", "QLabel", {8, 353, 108, 13}, "SHAREDMEMSIZE"},
    {"Edit8", "QLineEdit", {155, 347, 177, 21}, "Edit8"},
    {"Label35", "QLabel", {8, 377, 85, 13}, "DBE VERSION"},
    {"Edit28", "QLineEdit", {155, 371, 177, 21}, "Edit28"},
    {"Label14", "QLabel", {440, 32, 182, 13}, "System Formats Date Settings..."},
    {"Label15", "QLabel", {344, 53, 102, 13}, "FOURDIGITYEAR"},
    {"cmbFD", "QComboBox", {491, 48, 177, 21}, ""},
    {"Label16", "QLabel", {344, 77, 98, 13}, "LEADINGZEROD"},
    {"cmbZD", "QComboBox", {491, 72, 177, 21}, ""},
    {"Label17", "QLabel", {344, 102, 99, 13}, "LEADINGZEROM"},
    {"cmbZM", "QComboBox", {491, 96, 177, 21}, ""},
    {"Label18", "QLabel", {344, 127, 37, 13}, "MODE"},
    {"Edit15", "QLineEdit", {491, 120, 177, 21}, "Edit15"},
    {"Label19", "QLabel", {344, 151, 76, 13}, "SEPARATOR"},
    {"Edit16", "QLineEdit", {491, 144, 177, 21}, "Edit16"},
    {"Label20", "QLabel", {344, 176, 79, 13}, "YEARBIASED"},
    {"cmbYB", "QComboBox", {491, 168, 177, 21}, ""},
    {"Label21", "QLabel", {440, 200, 182, 13}, "System Formats Time Settings..."},
    {"Label22", "QLabel", {344, 221, 66, 13}, "AMSTRING"},
    {"Edit18", "QLineEdit", {491, 216, 177, 21}, "Edit18"},
    {"Label23", "QLabel", {344, 245, 81, 13}, "MILSECONDS"},
    {"cmbMS", "QComboBox", {491, 240, 177, 21}, ""},
    {"Label24", "QLabel", {344, 270, 66, 13}, "PMSTRING"},
    {"Edit20", "QLineEdit", {491, 264, 177, 21}, "Edit20"},
    {"Label25", "QLabel", {344, 295, 60, 13}, "SECONDS"},
    {"cmbSE", "QComboBox", {491, 288, 177, 21}, ""},
    {"Label26", "QLabel", {344, 319, 88, 13}, "TWELVEHOUR"},
    {"cmbTH", "QComboBox", {491, 312, 177, 21}, ""},
    {"Label27", "QLabel", {440, 344, 198, 13}, "System Formats Number Settings..."},
    {"Label28", "QLabel", {344, 365, 97, 13}, "DECIMALDIGITS"},
    {"Edit23", "QLineEdit", {491, 360, 177, 21}, "Edit23"},
    {"Label29", "QLabel", {344, 389, 130, 13}, "DECIMALSEPARATOR"},
    {"Edit24", "QLineEdit", {491, 384, 177, 21}, "Edit24"},
    {"Label30", "QLabel", {344, 414, 98, 13}, "LEADINGZERON"},
    {"cmbLZ", "QComboBox", {491, 408, 177, 21}, ""},
    {"Label31", "QLabel", {344, 439, 145, 13}, "THOUSANDSEPARATOR"},
    {"Edit26", "QLineEdit", {491, 432, 177, 21}, "Edit26"},
};

// Listed from left to right: the index of a row gives the button's expected x, that is 0, 57, 114
// and 171.
const std::vector<std::pair<const char*, const char*>> kToolButtons = {
    {"btnGet", "Get Config"},
    {"btnSet", "Set Config"},
    {"btnReadIni", "Read Ini"},
    {"btnWriteIni", "Write Ini"}};

// The form as designed: on neither Windows family, with creation stopped before the
// version and the first transfer, every control keeps its designed contents.
class FormStructure : public FormTest {
 protected:
  // The base fixture is built first, so its fakes can be set here, and they must be set before
  // MakeForm reads them. Showing the form lets the layouts give the widgets their final geometry.
  FormStructure() {
    installation.platform = 0;
    installation.dllPathFailure = "Invalid data type for 'DLLPATH'";
    MakeForm();
    form->show();
  }
};

TEST_F(FormStructure, EveryControlHasItsKindPlaceAndDesignedContents) {
  for (const Designed& d : kControls) {
    SCOPED_TRACE(d.name);
    QWidget* control = Find(d.name);
    ASSERT_NE(control, nullptr);
    // className() gives the object's own class, so a subclass with its own meta-object fails here
    // even though the casts below would accept it.
    EXPECT_STREQ(control->metaObject()->className(), d.kind);
    EXPECT_EQ(control->geometry(), d.geometry);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), d.text);
      EXPECT_TRUE(label->font().bold());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      EXPECT_EQ(edit->text(), d.text);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      EXPECT_FALSE(list->isEditable());
      // The order matters as well as the count: index 0 is FALSE and index 1 is TRUE, while a
      // current index of -1 means that nothing has been chosen yet.
      ASSERT_EQ(list->count(), 2);
      EXPECT_EQ(list->itemText(0), "FALSE");
      EXPECT_EQ(list->itemText(1), "TRUE");
      EXPECT_EQ(list->currentIndex(), -1);
    }
  }
}

TEST_F(FormStructure, LabelsAnnounceTheirBoxes) {
  for (const editor::CatalogueRow& row : editor::SettingsCatalogue()) {
    // Find takes a C string; the temporary std::string supplies one and lives until the call has
    // returned.
    QWidget* control = Find(std::string(row.control).c_str());
    // Only the start has to match, so a name may say more after the label.
    EXPECT_TRUE(control->accessibleName().startsWith(QString::fromLatin1(row.label)))
        << row.control;
  }
  // Counted because the check in the loop is skipped for a label without a buddy; if every link
  // were lost, the loop alone would still pass.
  int buddies = 0;
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (QWidget* buddy = label->buddy()) {
      ++buddies;
      EXPECT_TRUE(buddy->accessibleName().startsWith(label->text()))
          << label->objectName().toStdString();
    }
  }
  EXPECT_EQ(buddies, 28);  // the 27 settings and the engine version
}

TEST_F(FormStructure, WindowFrameBarsAndMenu) {
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_EQ(form->windowTitle().toStdString(), "DBE Configuration Settings");
  EXPECT_EQ(form->centralWidget()->size(), QSize(684, 474));

  auto* panel = Find<QFrame>("Panel1");
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 684, 25));
  EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
  auto* toolBar = Find<QToolBar>("ToolBar1");
  EXPECT_EQ(toolBar->parentWidget(), panel);
  // One pixel of the panel is left free on each side: 684 - 2 = 682 wide and 25 - 2 = 23 high.
  EXPECT_EQ(toolBar->geometry(), QRect(1, 1, 682, 23));
  for (std::size_t i = 0; i < kToolButtons.size(); ++i) {
    auto* button = Find<QToolButton>(kToolButtons[i].first);
    EXPECT_EQ(button->text(), kToolButtons[i].second);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(button->size(), QSize(57, 21));
    // The buttons stand edge to edge, each starting where the one before it ends.
    EXPECT_EQ(button->x(), 57 * static_cast<int>(i)) << kToolButtons[i].first;
  }

  auto* status = Find<QStatusBar>("StatusBar1");
  // The bar is a child of the client area and not of the main window itself, so its geometry is in
  // client coordinates: 455 + 19 = 474, the bottom edge.
  EXPECT_EQ(status->parentWidget(), Find("ClientArea"));
  EXPECT_EQ(status->geometry(), QRect(0, 455, 684, 19));
  EXPECT_TRUE(status->isSizeGripEnabled());
  EXPECT_EQ(status->currentMessage(), "");

  auto* edit28 = Edit("Edit28");
  EXPECT_TRUE(edit28->isReadOnly());
  // Tests just the Tab bit, so the box may still take the focus in another way, such as a click.
  EXPECT_FALSE(edit28->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(edit28->font().bold());
  // Base is the background of an edit box; giving it the button colour sets this box apart from
  // those that take input.
  EXPECT_EQ(edit28->palette().color(QPalette::Base), edit28->palette().color(QPalette::Button));

  auto* menu = Find<QMenuBar>("MainMenu1");
  EXPECT_EQ(form->menuBar(), menu);
  // Asserted rather than expected, since the indexing below needs both entries to exist.
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "&File");
  EXPECT_EQ(menu->actions()[1]->text(), "&Help");
  EXPECT_EQ(Find<QMenu>("File1")->actions().value(0)->text(), "E&xit");
  EXPECT_EQ(Find<QMenu>("Help1")->actions().value(0)->text(), "&About");
}

TEST_F(FormStructure, BarsFollowTheClientAreaWhenResized) {
  form->resize(900, 600);
  QApplication::processEvents();
  // Read back instead of derived from 900 x 600, because the menu bar can take part of the
  // window's height.
  const QSize client = form->centralWidget()->size();
  EXPECT_EQ(Find("Panel1")->geometry(), QRect(0, 0, client.width(), 25));
  EXPECT_EQ(Find("StatusBar1")->geometry(), QRect(0, client.height() - 19, client.width(), 19));
  // The settings box stays at its designed place and size; it neither moves nor stretches with the
  // window.
  EXPECT_EQ(Find("Edit26")->geometry(), QRect(491, 432, 177, 21));
}

// A window held smaller than the designed client area (a large scale on a small screen)
// scrolls to every box; at its designed size it shows no scroll bar.
TEST_F(FormStructure, AWindowSmallerThanDesignedScrollsToEveryBox) {
  form->show();
  QApplication::processEvents();
  auto* scroller = Find<QScrollArea>("ClientScroller");
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());

  form->resize(400, 300);
  QApplication::processEvents();
  // The area keeps its full designed size inside the smaller viewport, and that is what gives the
  // scroll bars a range.
  EXPECT_EQ(Find("ClientArea")->size(), QSize(684, 474));
  EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
  // Scrolled to either end, the boxes at that end show whole.
  const auto shownWhole = [&](const char* name) {
    // mapTo turns the box's corner into viewport coordinates, which take the scroll position into
    // account, and contains() needs the whole rectangle inside, not just an overlap.
    QWidget* box = Find(name);
    return scroller->viewport()->rect().contains(
        QRect(box->mapTo(scroller->viewport(), QPoint(0, 0)), box->size()));
  };
  scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
  scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
  for (const char* name : {"Edit26", "cmbLZ", "Edit24"}) EXPECT_TRUE(shownWhole(name)) << name;
  // With at most 400 pixels in view, the horizontal maximum is at least 684 - 400 = 284, which
  // puts the left edge of Edit9 at 155 - 284 = -129 or further left.
  EXPECT_FALSE(shownWhole("Edit9"));
  scroller->horizontalScrollBar()->setValue(0);
  scroller->verticalScrollBar()->setValue(0);
  for (const char* name : {"Edit9", "Edit10", "Edit1"}) EXPECT_TRUE(shownWhole(name)) << name;
  // Edit26 reaches to 491 + 177 = 668, well beyond the 400 pixels that can be in view from the
  // left end.
  EXPECT_FALSE(shownWhole("Edit26"));
  form->hide();
}

TEST_F(FormStructure, TabVisitsTheTableGroupFirstAndSkipsTheVersionBox) {
  const QStringList expected = {
      "Edit9",  "Edit10", "Edit11", "Edit1",  "cmbLS",  "Edit3",      "Edit4",      "Edit5",
      "Edit6",  "Edit7",  "Edit27", "Edit8",  "cmbFD",  "cmbZD",      "cmbZM",      "Edit15",
      "Edit16", "cmbYB",  "Edit18", "cmbMS",  "Edit20", "cmbSE",      "cmbTH",      "Edit23",
      "Edit24", "cmbLZ",  "Edit26", "btnGet", "btnSet", "btnReadIni", "btnWriteIni"};
  QStringList visited;
  QWidget* widget = Find("Edit9");
  // The focus chain is a ring, so the walk starts and ends at the same widget and needs the test
  // at the bottom of the loop. The size limit ends it at 32 names, one more than the 31 expected,
  // so a surplus stop makes the lists differ instead of prolonging the walk.
  do {
    // The chain also holds widgets that Tab passes over, such as labels, so each is filtered as
    // Tab would do it. The missing TabFocus bit is what keeps Edit28 out of the list. isVisibleTo
    // asks whether the widget would show along with the form, whatever the form's own state.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(form.get()) &&
        widget->isEnabled())
      visited << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != Find("Edit9") && visited.size() <= expected.size());
  EXPECT_EQ(visited, expected);
}

TEST_F(FormStructure, CaptionsFitTheirDesignedWidths) {
  for (QLabel* label : form->centralWidget()->findChildren<QLabel*>()) {
    // Measured with the label's own bold font; the form's regular one could give too small a
    // width.
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
        << label->objectName().toStdString();
    EXPECT_LE(metrics.height(), label->height()) << label->objectName().toStdString();
  }
  for (const auto& [name, caption] : kToolButtons) {
    // At the designed width of 57 pixels, the check below leaves at most 53 for the caption.
    auto* button = Find<QToolButton>(name);
    // room for the button's frame on both sides
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(caption) + 4, button->width()) << name;
    EXPECT_EQ(button->font(), form->font());
  }
}

// The captions' widths above hold for this face at this size; every control shows it,
// the tool bar's buttons behind its style sheet and the bars included.
TEST_F(FormStructure, EveryControlShowsTheDesignedFace) {
  for (QWidget* control : form->findChildren<QWidget*>()) {
    if (control->isWindow()) continue;  // menus open as windows of their own
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_EQ(control->font().family(), "Liberation Sans");
    // pixelSize() is -1 for a font set in points, so this also requires the size to be given in
    // pixels.
    EXPECT_EQ(control->font().pixelSize(), 11);
    // QFont reports what was asked for, while QFontInfo reports the font actually resolved, so a
    // substitute of another size is noticed here.
    EXPECT_EQ(QFontInfo(control->font()).pixelSize(), 11);
  }
}

}  // namespace
