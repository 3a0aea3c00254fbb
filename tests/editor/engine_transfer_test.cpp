// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "ExpectedCatalogue.h"
#include "FormFakes.h"
#include "MessageBoxes.h"
#include "dbe32.h"

namespace {

using editor::CatalogueRow;
using editor::ControlKind;
using editor_test::FormTest;

class EngineTransfer : public FormTest {};

TEST_F(EngineTransfer, GetConfigFillsTheBoxesOfThePlatformInCatalogueOrder) {
  for (const std::uint16_t platformId : {std::uint16_t{1}, std::uint16_t{2}}) {
    SCOPED_TRACE(platformId);
    // The fake outlives both rounds, so the first round's readings must go before the second is
    // compared.
    config.gets.clear();
    installation.platform = platformId;
    const bool nt = platformId == 2;
    MakeForm();
    EXPECT_EQ(editor::IsWinNT, nt);
    // MakeForm alone has read the engine by now, without a click. The expected addresses are the
    // same on both platforms; only the box that receives the shared memory value differs.
    EXPECT_EQ(config.gets, expected::kEngineAddresses);
    for (const CatalogueRow* row : editor::EngineTransferRows(nt))
      EXPECT_EQ(Shown(*row), QString::fromStdString(config.values[std::string(row->address)]))
          << row->control;
    QLineEdit* other = Edit(nt ? "Edit7" : "Edit27");
    EXPECT_EQ(other->text(), "");
    // A mark that the next Get Config would wipe out if it wrote to the other platform's box.
    other->setText("kept");
    Click("btnGet");
    EXPECT_EQ(other->text(), "kept");
  }
}

// Set Config sends, in one engine session, the values changed in the window since the
// engine was read, and leaves the others to whoever holds them now.
TEST_F(EngineTransfer, SetConfigSendsTheValuesChangedInTheWindowInOneSession) {
  installation.platform = 2;
  config.values["\\SYSTEM\\FORMATS\\DATE\\;MODE"] = "true";
  MakeForm();
  Edit("Edit7")->setText("left alone");  // not the running platform's box
  Edit("Edit27")->setText("0x5C000000");
  Edit("Edit1")->setText(" LATINTB0 ");
  Edit("Edit3")->setText("");
  Edit("Edit15")->setText("true");  // changed, then back to what was read
  form->SetConfig();

  // The order is the catalogue's and not that of the edits, as Edit27 was changed before Edit1.
  // Blanks around a value and an empty value are sent just as they stand.
  EXPECT_EQ(config.sets, (std::vector<std::pair<std::string, std::string>>{
                             {"\\SYSTEM\\INIT\\;LANGDRIVER", " LATINTB0 "},
                             {"\\SYSTEM\\INIT\\;MAXBUFSIZE", ""},
                             {"\\SYSTEM\\INIT\\;SHAREDMEMLOCATION", "0x5C000000"}}));
  EXPECT_EQ(session.begins, 1);
  EXPECT_EQ(session.commits, 1);
  EXPECT_TRUE(boxes.shown.empty());

  // What was stored counts as read: a second Set Config sends nothing.
  config.sets.clear();
  form->SetConfig();
  EXPECT_TRUE(config.sets.empty());
}

TEST_F(EngineTransfer, AChangeMadeElsewhereSinceTheReadIsKeptAndNamedOnce) {
  MakeForm();
  // Written straight into the fake engine after the window has read it, as another program would
  // do. The window's own boxes still hold the old values.
  config.values["\\SYSTEM\\INIT\\;MAXBUFSIZE"] = "8192";
  config.values["\\SYSTEM\\FORMATS\\TIME\\;SECONDS"] = "FALSE";
  Edit("Edit1")->setText("MINE");
  Click("btnSet");

  EXPECT_EQ(
      config.sets,
      (std::vector<std::pair<std::string, std::string>>{{"\\SYSTEM\\INIT\\;LANGDRIVER", "MINE"}}));
  EXPECT_EQ(config.values["\\SYSTEM\\INIT\\;MAXBUFSIZE"], "8192");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "Set Config stored your changes and kept these values, which were changed in the "
            "engine after they were read: MAXBUFSIZE (System Initialization Settings), SECONDS "
            "(System Formats Time Settings). Get Config shows them.");
  // Stored as asked: a report, not a failure.
  EXPECT_EQ(boxes.shown[0].icon, editor_test::FakeMessageBoxes::Icon::Information);
  EXPECT_EQ(session.commits, 1);
}

// The list shows FALSE while the engine holds "true". That difference alone is no change by the
// user, so nothing is sent and the stored spelling survives until another item is chosen.
TEST_F(EngineTransfer, LowerCaseTrueShowsAsFalseAndIsLeftAloneUntilChanged) {
  config.values["\\SYSTEM\\INIT\\;LOCAL SHARE"] = "true";
  MakeForm();
  EXPECT_EQ(Combo("cmbLS")->currentText(), "FALSE");
  form->SetConfig();
  EXPECT_TRUE(config.sets.empty());
  Combo("cmbLS")->setCurrentText("TRUE");
  form->SetConfig();
  EXPECT_EQ(
      config.sets,
      (std::vector<std::pair<std::string, std::string>>{{"\\SYSTEM\\INIT\\;LOCAL SHARE", "TRUE"}}));
}

TEST_F(EngineTransfer, AFailingValueStoresNoneAndShowsTheErrorWithoutHourglass) {
  MakeForm();
  // This changes the 17 edit boxes among the 26 rows, well over the four values that the failure
  // below needs.
  for (const CatalogueRow* row : editor::EngineTransferRows(false))
    if (row->kind == ControlKind::EditBox) Edit(row->control)->setText("new");
  const std::map<std::string, std::string> before = config.values;
  // After the start-up's 26 readings and Set Config's own 26 (each value as the engine
  // holds it now), the fourth value sent fails.
  config.failAtCall = 26 + 26 + 4;
  Click("btnSet");

  // The fourth value is the 56th call. The three before it were accepted within the session, and
  // abandoning the session is what keeps them out of the stored values.
  ASSERT_EQ(config.sets.size(), 3u);  // sent, and then not stored
  EXPECT_EQ(config.values, before);
  EXPECT_EQ(session.abandons, 1);
  EXPECT_EQ(session.commits, 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Ravelstone");
  EXPECT_EQ(boxes.shown[0].text,
            "An error occurred while attempting to initialize the Database Engine "
            "(error $2101)");
  // The wait cursor must be gone while the box is up, and the check after it makes sure that none
  // is left over afterwards.
  EXPECT_FALSE(boxes.shown[0].cursorOverridden);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each value goes into its control as soon as it is read, so the two read before the failure stay
// shown. Edit3 keeps the text it had before any transfer, and cmbLZ, a later row, still has no
// choice.
TEST_F(EngineTransfer, GetConfigFailureLeavesLaterControlsAsTheyWere) {
  config.failAtCall = 3;
  MakeForm();
  EXPECT_EQ(Edit("Edit1")->text(), "v1");
  EXPECT_EQ(Combo("cmbLS")->currentText(), "TRUE");
  EXPECT_EQ(Edit("Edit3")->text(), "Edit3");
  EXPECT_EQ(Combo("cmbLZ")->currentIndex(), -1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_FALSE(boxes.shown[0].cursorOverridden);
}

// An entry that is absent is no failure: the reading goes on, as Edit4 shows, and no message
// appears.
TEST_F(EngineTransfer, AMissingEntryShowsEmptyOrFalse) {
  config.values.erase("\\SYSTEM\\INIT\\;MAXBUFSIZE");
  config.values.erase("\\SYSTEM\\FORMATS\\TIME\\;SECONDS");
  MakeForm();
  EXPECT_EQ(Edit("Edit3")->text(), "");
  EXPECT_EQ(Combo("cmbSE")->currentText(), "FALSE");
  EXPECT_EQ(Edit("Edit4")->text(), "v4");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(EngineTransfer, AListThatNoTransferReachedSendsTheEmptyText) {
  config.failAtCall = 1;
  MakeForm();
  // A fresh fake ends the failure and forgets the recorded calls. It is assigned to the same
  // object, so references to config stay valid.
  config = editor_test::FakeConfig();
  form->SetConfig();
  // With nothing read there is nothing to compare with, so all 26 values are sent. Edit1 sends the
  // text it had from the start, and the list without a choice sends an empty one.
  ASSERT_EQ(config.sets.size(), 26u);
  EXPECT_EQ(config.sets[0].second, "Edit1");
  EXPECT_EQ(config.sets[1].second, "");
}

TEST_F(EngineTransfer, BytesAboveAsciiRoundTripUnchanged) {
  // In Latin-1 each byte stands for the character of the same number, so no byte value is lost on
  // the way through a QString.
  const std::string bytes = "DB\xE9\xFF\x80 \xA0";
  config.values["\\SYSTEM\\INIT\\;LANGDRIVER"] = bytes;
  MakeForm();
  EXPECT_EQ(Edit("Edit1")->text(), QString::fromLatin1(bytes.data(), bytes.size()));
  // The added byte makes the value differ from what was read; otherwise Set Config would send
  // nothing and there would be no result to compare.
  const std::string changed = bytes + "\xE9";
  Edit("Edit1")->setText(QString::fromLatin1(changed.data(), changed.size()));
  form->SetConfig();
  EXPECT_EQ(config.sets[0].second, changed);
}

TEST_F(EngineTransfer, ACharacterWithoutSingleByteFormIsRefusedBeforeAnythingIsSent) {
  MakeForm();
  // U+20AC lies above U+00FF, the last character that a single Latin-1 byte can hold.
  Edit("Edit10")->setText(QString::fromUtf8("Zw\u20ACi"));
  Click("btnSet");
  EXPECT_TRUE(config.sets.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "The value of LANGDRIVER (Table Driver Settings) holds a character that cannot be "
            "stored as single-byte text.");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EngineTransfer, AnOverlongValueInTheLastRowIsRefusedBeforeAnythingIsSent) {
  MakeForm();
  // The first row has a good change and the last a bad one, 128 characters where 127 are allowed.
  // If rows were checked only as they were sent, the first would already have gone out.
  Edit("Edit1")->setText("first");
  Edit("Edit26")->setText(QString(128, 'x'));
  Click("btnSet");
  EXPECT_TRUE(config.sets.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "The value of THOUSANDSEPARATOR (System Formats Number Settings) is longer than 127 "
            "characters.");
}

}  // namespace

namespace {

// A box the real message boxes showed, and the button pressed in it.
struct AnsweredBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
};

// Runs `act`, pressing in each real message box it shows the next of `buttons` (by its
// text; an empty text closes the box with Escape), and gives back the boxes shown.
std::vector<AnsweredBox> Answering(std::vector<QString> buttons, const std::function<void()>& act) {
  std::vector<AnsweredBox> shown;
  QTimer timer;
  // A modal box keeps act() from returning while it runs its own event loop. The timer fires
  // inside that loop, which is how the box gets its answer.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Between boxes, or before one is fully up, there is nothing to press yet; the next tick looks
    // again.
    if (box == nullptr || !box->isVisible()) return;
    // Recorded before any button is pressed, since the box may be gone once it has been answered.
    shown.push_back({box->windowTitle(), box->text(), box->icon()});
    // When the answers run out, OK is pressed, so that an unexpected box does not block the test.
    // It still shows up in the returned list, where the caller's count catches it.
    const QString button = buttons.empty() ? QStringLiteral("OK") : buttons.front();
    if (!buttons.empty()) buttons.erase(buttons.begin());
    if (button.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    for (QAbstractButton* candidate : box->buttons())
      if (candidate->text() == button) return candidate->click();
    ADD_FAILURE() << "no button " << button.toStdString();
    // Closes the box despite the wrong answer; otherwise act() would wait for ever.
    box->reject();
  });
  // The timer is declared after the list it fills and so is destroyed before it, which ends the
  // ticks while everything the lambda refers to still exists.
  timer.start(10);
  act();
  return shown;
}

// Sets up a conflict: the window has read one value of LANGDRIVER, the engine now holds another,
// and the user has typed a third. MAXBUFSIZE is changed in the window alone and serves as the edit
// without conflict. Real message boxes are used so that Answering finds widgets to press; the
// fixture owns them and hands over only a pointer.
class LostUpdate : public FormTest {
 protected:
  void SetUp() override {
    // The form has to read the engine before the values below change, or there would be no
    // conflict to find.
    MakeForm();
    editor::SetExceptionMessageBoxes(realBoxes_.get());
    // After the window read the engine, another administrator changed LANGDRIVER; the
    // user then edits LANGDRIVER and MAXBUFSIZE.
    config.values[kLangDriver] = "THEIRS";
    Edit("Edit1")->setText("MINE");
    Edit("Edit3")->setText("64");
  }
  static constexpr const char* kLangDriver = "\\SYSTEM\\INIT\\;LANGDRIVER";
  static constexpr const char* kMaxBufSize = "\\SYSTEM\\INIT\\;MAXBUFSIZE";

 private:
  std::unique_ptr<platform::MessageBoxes> realBoxes_ = platform::makeMessageBoxes();
};

// One question is asked although two values were edited, because MAXBUFSIZE still holds in the
// engine what the window read. Both values go into a single commit.
TEST_F(LostUpdate, AnEditedValueChangedElsewhereIsAskedAboutInTheApplicationsQuestionBox) {
  const std::vector<AnsweredBox> boxes = Answering({"Overwrite"}, [&] { Click("btnSet"); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Ravelstone");
  EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
  EXPECT_TRUE(boxes[0].text.contains("LANGDRIVER")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("\"THEIRS\"")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("\"MINE\"")) << boxes[0].text.toStdString();
  EXPECT_EQ(config.values[kLangDriver], "MINE");
  EXPECT_EQ(config.values[kMaxBufSize], "64");
  EXPECT_EQ(session.commits, 1);
}

TEST_F(LostUpdate, KeepingTheirsStoresTheRestAndTellsSoInAnInformationBox) {
  // The first answer settles the question, the second closes the report that follows the storing.
  const std::vector<AnsweredBox> boxes = Answering({"Keep Theirs", "OK"}, [&] { Click("btnSet"); });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(config.values[kLangDriver], "THEIRS");
  EXPECT_EQ(config.values[kMaxBufSize], "64");
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(boxes[1].caption, "Ravelstone");
  EXPECT_TRUE(boxes[1].text.contains("LANGDRIVER")) << boxes[1].text.toStdString();
  // Still not what the window read: the next Set Config asks again.
  EXPECT_EQ(Answering({"Cancel"}, [&] { Click("btnSet"); }).size(), 1u);
}

TEST_F(LostUpdate, CancellingOrClosingTheQuestionStoresNothing) {
  // The empty answer makes Answering press Escape. The second round meets the same conflict again,
  // because the first one stored nothing and left the user's edits in place.
  for (const QString& answer : {QStringLiteral("Cancel"), QString()}) {
    SCOPED_TRACE(answer.toStdString());
    const std::map<std::string, std::string> before = config.values;
    EXPECT_EQ(Answering({answer}, [&] { Click("btnSet"); }).size(), 1u);
    EXPECT_EQ(config.values, before);
    EXPECT_EQ(session.commits, 0);
  }
}

// Another writer gets in between the window's reading and its commit: the engine refuses
// the session, and the window reads again and asks.
TEST_F(LostUpdate, AChangeRefusedAtTheCommitIsReadAgainAndAskedAbout) {
  config.values[kLangDriver] = "v1";  // as read: no question before the commit
  // Runs after the window has compared its values, so that comparison cannot see the new one; only
  // the refused commit brings it to light.
  session.beforeCommit = [&] { config.values[kLangDriver] = "RACER"; };
  session.commitFailure = DBIERR_STORE_CHANGED;
  const std::vector<AnsweredBox> boxes = Answering({"Overwrite"}, [&] { Click("btnSet"); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("\"RACER\"")) << boxes[0].text.toStdString();
  EXPECT_EQ(config.values[kLangDriver], "MINE");
  // Both attempts count: the one refused, and the one made after the question was answered.
  EXPECT_EQ(session.commits, 2);
}

}  // namespace
