// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "ExpectedCatalogue.h"
#include "FormFakes.h"

namespace {

using editor::CatalogueRow;
using editor::ControlKind;
using editor_test::FormTest;

class EngineTransfer : public FormTest {};

TEST_F(EngineTransfer, GetConfigFillsTheBoxesOfThePlatformInCatalogueOrder) {
  for (const std::uint16_t platformId : {std::uint16_t{1}, std::uint16_t{2}}) {
    SCOPED_TRACE(platformId);
    config.gets.clear();
    installation.platform = platformId;
    const bool nt = platformId == 2;
    MakeForm();
    EXPECT_EQ(editor::IsWinNT, nt);
    EXPECT_EQ(config.gets, expected::kEngineAddresses);
    for (const CatalogueRow* row : editor::EngineTransferRows(nt))
      EXPECT_EQ(Shown(*row), QString::fromStdString(config.values[std::string(row->address)]))
          << row->control;
    QLineEdit* other = Edit(nt ? "Edit7" : "Edit27");
    EXPECT_EQ(other->text(), "");
    other->setText("kept");
    Click("btnGet");
    EXPECT_EQ(other->text(), "kept");
  }
}

TEST_F(EngineTransfer, SetConfigSendsWhatTheWindowShowsWithoutReadingBack) {
  installation.platform = 2;
  config.values["\\SYSTEM\\FORMATS\\DATE\\;MODE"] = "true";
  MakeForm();
  Edit("Edit7")->setText("left alone");
  Edit("Edit27")->setText("0x5C000000");
  Edit("Edit1")->setText(" LATINTB0 ");
  Edit("Edit3")->setText("");
  config.values.clear();
  form->SetConfig();

  ASSERT_EQ(config.sets.size(), 26u);
  std::vector<std::string> addresses;
  for (const auto& [address, value] : config.sets) addresses.push_back(address);
  EXPECT_EQ(addresses, expected::kEngineAddresses);
  EXPECT_EQ(config.sets[0].second, " LATINTB0 ");
  EXPECT_EQ(config.sets[2].second, "");
  EXPECT_EQ(config.sets[6].second, "0x5C000000");
  EXPECT_EQ(config.sets[14], std::make_pair(std::string("\\SYSTEM\\FORMATS\\DATE\\;MODE"),
                                            std::string("true")));  // an edit box: no TrueFalse
  EXPECT_EQ(config.gets.size(), 26u);  // the start-up's Get Config only
}

TEST_F(EngineTransfer, LowerCaseTrueComesBackAsFalse) {
  config.values["\\SYSTEM\\INIT\\;LOCAL SHARE"] = "true";
  MakeForm();
  EXPECT_EQ(Combo("cmbLS")->currentText(), "FALSE");
  form->SetConfig();
  EXPECT_EQ(config.sets[1],
            std::make_pair(std::string("\\SYSTEM\\INIT\\;LOCAL SHARE"), std::string("FALSE")));
}

TEST_F(EngineTransfer, FailureAtTheFifthValueKeepsTheFirstFourAndShowsTheErrorWithoutHourglass) {
  MakeForm();
  for (const CatalogueRow* row : editor::EngineTransferRows(false))
    if (row->kind == ControlKind::EditBox) Edit(row->control)->setText("new");
  config = editor_test::FakeConfig();
  config.failAtCall = 5;
  Click("btnSet");

  ASSERT_EQ(config.sets.size(), 4u);
  EXPECT_EQ(config.sets[3].first, "\\SYSTEM\\INIT\\;MAXFILEHANDLES");
  EXPECT_EQ(config.sets[3].second, "new");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Ravelstone");
  EXPECT_EQ(boxes.shown[0].text,
            "An error occurred while attempting to initialize the Database Engine "
            "(error $2101)");
  EXPECT_FALSE(boxes.shown[0].cursorOverridden);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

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
  config = editor_test::FakeConfig();
  form->SetConfig();
  ASSERT_EQ(config.sets.size(), 26u);
  EXPECT_EQ(config.sets[0].second, "Edit1");
  EXPECT_EQ(config.sets[1].second, "");
}

TEST_F(EngineTransfer, BytesAboveAsciiRoundTripUnchanged) {
  const std::string bytes = "DB\xE9\xFF\x80 \xA0";
  config.values["\\SYSTEM\\INIT\\;LANGDRIVER"] = bytes;
  MakeForm();
  EXPECT_EQ(Edit("Edit1")->text(), QString::fromLatin1(bytes.data(), bytes.size()));
  form->SetConfig();
  EXPECT_EQ(config.sets[0].second, bytes);
}

TEST_F(EngineTransfer, ACharacterWithoutSingleByteFormIsRefusedBeforeAnythingIsSent) {
  MakeForm();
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
