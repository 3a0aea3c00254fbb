/*
 * Checks the table that ties each setting to its control, its engine address and its key in the
 * settings file, and the helpers that move values in and out of those controls. The table's order
 * is the order of transfer, so positions are compared as whole lists. Engine transfers use 26 of
 * the 27 rows, since two rows stand for one engine entry on different platforms; file transfers
 * use all 27. The last tests show texts in real Qt boxes and read them back.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <set>

#include "RowControls.h"
#include "SettingsCatalogue.h"

namespace {

using editor::CatalogueRow;
using editor::ControlKind;

std::vector<int> Positions(const std::vector<const CatalogueRow*>& rows) {
  std::vector<int> positions;
  for (const CatalogueRow* row : rows) positions.push_back(row->position);
  return positions;
}

// Positions count from 1, so leaving out 0 leaves out nothing and gives all 27.
std::vector<int> AllBut(int left_out) {
  std::vector<int> positions;
  for (int p = 1; p <= 27; ++p)
    if (p != left_out) positions.push_back(p);
  return positions;
}

TEST(SettingsCatalogue, RowsAreInTransferOrderWithTheirCountsAndSections) {
  const auto rows = editor::SettingsCatalogue();
  std::map<std::string_view, int> keysPerSection;
  std::set<std::string_view> addresses, nodes, keys;
  int lists = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].position, static_cast<int>(i) + 1);
    // every label is its row's engine entry name
    EXPECT_EQ(rows[i].address.substr(rows[i].address.find(';') + 1), rows[i].label);
    ++keysPerSection[rows[i].section];
    addresses.insert(rows[i].address);
    // The part up to and including the semicolon is the node; the entry's name follows it.
    nodes.insert(rows[i].address.substr(0, rows[i].address.find(';') + 1));
    keys.insert(rows[i].key);
    if (rows[i].kind == ControlKind::FalseTrueBox) ++lists;
  }
  EXPECT_EQ(lists, 9);
  // One fewer than the rows, because the two shared memory rows have the same address. Their keys
  // differ, so 27 keys remain.
  EXPECT_EQ(addresses.size(), 26u);
  EXPECT_EQ(nodes.size(), 6u);
  EXPECT_EQ(keys.size(), 27u);
  EXPECT_EQ(keysPerSection,
            (std::map<std::string_view, int>{
                {"Init", 9}, {"Paradox", 3}, {"Date", 6}, {"Time", 5}, {"Number", 4}}));
  // The engine's entry name has a blank that the file's key lacks, so neither can be derived by
  // copying the other.
  EXPECT_EQ(rows[1].address, "\\SYSTEM\\INIT\\;LOCAL SHARE");
  EXPECT_EQ(rows[1].key, "LOCALSHARE");
  EXPECT_EQ(rows[9].address, "\\DRIVERS\\PARADOX\\INIT\\;NET DIR");
  EXPECT_EQ(rows[11].address, "\\DRIVERS\\PARADOX\\TABLE CREATE\\;LEVEL");
}

TEST(SettingsCatalogue, EngineTransferTakesTheSharedMemoryBoxOfThePlatform) {
  EXPECT_EQ(Positions(editor::EngineTransferRows(false)), AllBut(8));
  EXPECT_EQ(Positions(editor::EngineTransferRows(true)), AllBut(7));
  // Index 6 is the seventh place: either platform's box is transferred at the same point of the
  // order.
  EXPECT_EQ(editor::EngineTransferRows(false)[6]->control, "Edit7");
  EXPECT_EQ(editor::EngineTransferRows(true)[6]->control, "Edit27");
  EXPECT_EQ(Positions(editor::FileTransferRows()), AllBut(0));
}

// A label alone is not unique, as LANGDRIVER occurs in several sections. The section's title is
// added, and the platform as well for a row that shares even its section with its twin.
TEST(SettingsCatalogue, SettingNamesTellTheLookAlikeRowsApart) {
  const auto rows = editor::SettingsCatalogue();
  EXPECT_EQ(editor::SettingName(rows[0]), "LANGDRIVER (System Initialization Settings)");
  EXPECT_EQ(editor::SettingName(rows[10]), "LANGDRIVER (Paradox Driver Settings)");
  EXPECT_EQ(editor::SettingName(rows[7]),
            "SHAREDMEMLOCATION (System Initialization Settings, Windows NT)");
}

TEST(TrueFalse, OnlyTheExactTextTrueChoosesTrue) {
  const std::vector<std::pair<QString, int>> cases = {
      {"TRUE", 1}, {"true", 0}, {"True", 0}, {" TRUE", 0}, {"TRUE ", 0}, {"1", 0},
      {"YES", 0},  {"ON", 0},   {"", 0},     {"ERROR", 0}, {"FALSE", 0}};
  for (const auto& [text, index] : cases) {
    QComboBox box;
    box.addItems({"FALSE", "TRUE"});
    // Filling an empty combo box selects its first item. Without this reset, the cases expecting 0
    // would pass even if TrueFalse did nothing.
    box.setCurrentIndex(-1);
    editor::TrueFalse(&box, text);
    EXPECT_EQ(box.currentIndex(), index) << text.toStdString();
  }
}

TEST(RowControls, EditBoxValuesPassUnchangedAndAnUnchosenListIsEmpty) {
  QLineEdit edit;
  for (const QString& text : {QString(" 12 "), QString("abc"), QString(), QString("ERROR")}) {
    editor::ShowValue(edit, ControlKind::EditBox, text);
    EXPECT_EQ(editor::ControlValue(edit, ControlKind::EditBox), text);
  }
  QComboBox box;
  box.addItems({"FALSE", "TRUE"});
  box.setCurrentIndex(-1);
  // Qt counts a null and an empty QString as equal, so this holds for either.
  EXPECT_EQ(editor::ControlValue(box, ControlKind::FalseTrueBox), QString());
  editor::ShowValue(box, ControlKind::FalseTrueBox, "TRUE");
  EXPECT_EQ(editor::ControlValue(box, ControlKind::FalseTrueBox), "TRUE");
  // The list stands at TRUE from the step before, so FALSE here proves that the lower-case text
  // really moved it.
  editor::ShowValue(box, ControlKind::FalseTrueBox, "true");
  EXPECT_EQ(editor::ControlValue(box, ControlKind::FalseTrueBox), "FALSE");
}

}  // namespace
