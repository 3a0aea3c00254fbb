// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "SettingsCatalogue.h"

#include "AsciiText.h"

#include <algorithm>

namespace settings {
namespace {

using enum SettingGroup;
using enum ControlKind;
using enum PlatformCondition;

// clang-format off
constexpr std::array<CatalogueRow, kCatalogueSize> kRows{{
    {1, SystemInit, "LANGDRIVER", "", "Edit1", EditBox, "\\SYSTEM\\INIT\\;LANGDRIVER", Any, "Init", "LANGDRIVER"},
    {2, SystemInit, "LOCAL SHARE", "", "cmbLS", FalseTrueBox, "\\SYSTEM\\INIT\\;LOCAL SHARE", Any, "Init", "LOCALSHARE"},
    {3, SystemInit, "MAXBUFSIZE", "", "Edit3", EditBox, "\\SYSTEM\\INIT\\;MAXBUFSIZE", Any, "Init", "MAXBUFSIZE"},
    {4, SystemInit, "MAXFILEHANDLES", "", "Edit4", EditBox, "\\SYSTEM\\INIT\\;MAXFILEHANDLES", Any, "Init", "MAXFILEHANDLES"},
    {5, SystemInit, "MEMSIZE", "", "Edit5", EditBox, "\\SYSTEM\\INIT\\;MEMSIZE", Any, "Init", "MEMSIZE"},
    {6, SystemInit, "MINBUFSIZE", "", "Edit6", EditBox, "\\SYSTEM\\INIT\\;MINBUFSIZE", Any, "Init", "MINBUFSIZE"},
    {7, SystemInit, "SHAREDMEMLOCATION", "Windows 95/98", "Edit7", EditBox, "\\SYSTEM\\INIT\\;SHAREDMEMLOCATION", Windows9x, "Init", "SHAREDMEMLOCATION-95"},
    {8, SystemInit, "SHAREDMEMLOCATION", "Windows NT", "Edit27", EditBox, "\\SYSTEM\\INIT\\;SHAREDMEMLOCATION", WindowsNT, "Init", "SHAREDMEMLOCATION-NT"},
    {9, SystemInit, "SHAREDMEMSIZE", "", "Edit8", EditBox, "\\SYSTEM\\INIT\\;SHAREDMEMSIZE", Any, "Init", "SHAREDMEMSIZE"},
    {10, TableDriver, "NET DIR", "", "Edit9", EditBox, "\\DRIVERS\\TABLE\\INIT\\;NET DIR", Any, "Table", "TABLENETDIR"},
    {11, TableDriver, "LANGDRIVER", "", "Edit10", EditBox, "\\DRIVERS\\TABLE\\INIT\\;LANGDRIVER", Any, "Table", "TABLELANGDRIVER"},
    {12, TableDriver, "LEVEL", "", "Edit11", EditBox, "\\DRIVERS\\TABLE\\TABLE CREATE\\;LEVEL", Any, "Table", "TABLELEVEL"},
    {13, DateFormat, "FOURDIGITYEAR", "", "cmbFD", FalseTrueBox, "\\SYSTEM\\FORMATS\\DATE\\;FOURDIGITYEAR", Any, "Date", "FOURDIGITYEAR"},
    {14, DateFormat, "LEADINGZEROD", "", "cmbZD", FalseTrueBox, "\\SYSTEM\\FORMATS\\DATE\\;LEADINGZEROD", Any, "Date", "LEADINGZEROD"},
    {15, DateFormat, "LEADINGZEROM", "", "cmbZM", FalseTrueBox, "\\SYSTEM\\FORMATS\\DATE\\;LEADINGZEROM", Any, "Date", "LEADINGZEROM"},
    {16, DateFormat, "MODE", "", "Edit15", EditBox, "\\SYSTEM\\FORMATS\\DATE\\;MODE", Any, "Date", "MODE"},
    {17, DateFormat, "SEPARATOR", "", "Edit16", EditBox, "\\SYSTEM\\FORMATS\\DATE\\;SEPARATOR", Any, "Date", "SEPARATOR"},
    {18, DateFormat, "YEARBIASED", "", "cmbYB", FalseTrueBox, "\\SYSTEM\\FORMATS\\DATE\\;YEARBIASED", Any, "Date", "YEARBIASED"},
    {19, TimeFormat, "AMSTRING", "", "Edit18", EditBox, "\\SYSTEM\\FORMATS\\TIME\\;AMSTRING", Any, "Time", "AMSTRING"},
    {20, TimeFormat, "MILSECONDS", "", "cmbMS", FalseTrueBox, "\\SYSTEM\\FORMATS\\TIME\\;MILSECONDS", Any, "Time", "MILSECONDS"},
    {21, TimeFormat, "PMSTRING", "", "Edit20", EditBox, "\\SYSTEM\\FORMATS\\TIME\\;PMSTRING", Any, "Time", "PMSTRING"},
    {22, TimeFormat, "SECONDS", "", "cmbSE", FalseTrueBox, "\\SYSTEM\\FORMATS\\TIME\\;SECONDS", Any, "Time", "SECONDS"},
    {23, TimeFormat, "TWELVEHOUR", "", "cmbTH", FalseTrueBox, "\\SYSTEM\\FORMATS\\TIME\\;TWELVEHOUR", Any, "Time", "TWELVEHOUR"},
    {24, NumberFormat, "DECIMALDIGITS", "", "Edit23", EditBox, "\\SYSTEM\\FORMATS\\NUMBER\\;DECIMALDIGITS", Any, "Number", "DECIMALDIGITS"},
    {25, NumberFormat, "DECIMALSEPARATOR", "", "Edit24", EditBox, "\\SYSTEM\\FORMATS\\NUMBER\\;DECIMALSEPARATOR", Any, "Number", "DECIMALSEPARATOR"},
    {26, NumberFormat, "LEADINGZERON", "", "cmbLZ", FalseTrueBox, "\\SYSTEM\\FORMATS\\NUMBER\\;LEADINGZERON", Any, "Number", "LEADINGZERON"},
    {27, NumberFormat, "THOUSANDSEPARATOR", "", "Edit26", EditBox, "\\SYSTEM\\FORMATS\\NUMBER\\;THOUSANDSEPARATOR", Any, "Number", "THOUSANDSEPARATOR"},
}};
// clang-format on

bool TakesPartOn(const CatalogueRow& row, bool isWinNT) {
  // Rows 7 and 8 share one engine address. If both took part, a transfer would read that entry
  // twice, and a send would let row 8 overwrite what row 7 had just stored.
  switch (row.condition) {
    case Any:
      return true;
    case Windows9x:
      return !isWinNT;
    case WindowsNT:
      return isWinNT;
  }
  // Reached only when the condition holds a value outside the three enumerators; such a row is
  // left out.
  return false;
}

// The result is a view into the caller's characters, not a copy, so it must not outlive them.
// SettingName passes headings that are string literals, which last as long as the program.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kSpace);
  // Empty or all-blank text has no first character to keep, and substr would throw if it were
  // given npos as its start.
  if (first == std::string_view::npos) return {};
  // Both positions are inclusive, hence the + 1: for "  ab " the first is 2 and the last is 3,
  // which gives a length of 2.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// The span looks straight into the static table, so it and pointers to its rows stay valid for the
// whole run.
std::span<const CatalogueRow, kCatalogueSize> SettingsCatalogue() { return kRows; }

// Leaving a row out shifts those after it: on NT, row 8 stands at index 6, not at 7. An index into
// this list is therefore no substitute for position - 1 when a row's stored value is looked up.
std::vector<const CatalogueRow*> EngineTransferRows(bool isWinNT) {
  std::vector<const CatalogueRow*> rows;
  for (const CatalogueRow& row : kRows)
    if (TakesPartOn(row, isWinNT)) rows.push_back(&row);
  return rows;
}

// Both shared-memory location rows are kept whatever the platform, because each has its own key in
// the file and neither overwrites the other.
std::vector<const CatalogueRow*> FileTransferRows() {
  std::vector<const CatalogueRow*> rows;
  for (const CatalogueRow& row : kRows) rows.push_back(&row);
  return rows;
}

// The texts are returned exactly as displayed, including the blank that ends the first one, so
// code that reuses them in a sentence has to trim them.
std::string_view GroupHeading(SettingGroup group) {
  switch (group) {
    case SystemInit:
      return "System Initialization Settings... ";
    case TableDriver:
      return "Table Driver Settings...";
    case DateFormat:
      return "System Formats Date Settings...";
    case TimeFormat:
      return "System Formats Time Settings...";
    case NumberFormat:
      return "System Formats Number Settings...";
  }
  return {};
}

// Joins the label with its group and any sub-label: row 11 gives "LANGDRIVER (Table Driver
// Settings)" and row 8 gives "SHAREDMEMLOCATION (System Initialization Settings, Windows NT)".
std::string SettingName(const CatalogueRow& row) {
  // Trimming has to come before the dots are cut: taking three characters off the untrimmed
  // "Settings... " would leave "Settings." with a dot still in it.
  std::string_view heading = Trimmed(GroupHeading(row.group));
  // The heading must have at least three characters, as remove_suffix beyond a view's length is
  // undefined; a heading added for a new group has to keep the same ending.
  heading.remove_suffix(3);  // the headings end in "..."
  std::string name = std::string(row.label) + " (" + std::string(heading);
  if (!row.subheading.empty()) name += ", " + std::string(row.subheading);
  return name + ")";
}

// Compares the file key, not the label, and ignores the section: "langdriver" finds row 1 only,
// while row 11, which has the same label, answers to "TABLELANGDRIVER". The keys in the table all
// differ, so the first match is the sole one.
const CatalogueRow* FindByKey(std::string_view key) {
  for (const CatalogueRow& row : kRows) {
    if (platform::equalsIgnoringAsciiCase(row.key, key)) return &row;
  }
  return nullptr;
}

// Letter case and blanks count, so "true" and "TRUE " are both taken as false.
bool IsTrueText(std::string_view text) { return text == "TRUE"; }

}  // namespace settings
