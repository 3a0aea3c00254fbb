// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The fixed, ordered list of the 27 settings, and where each one lives: its control on
// the main window, its engine value and its settings-file key.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class SettingGroup { SystemInit, TableDriver, DateFormat, TimeFormat, NumberFormat };

enum class ControlKind { EditBox, FalseTrueBox };

// Which platform a row takes part in engine transfers on; only the two boxes of the
// shared-memory location are tied to one.
enum class PlatformCondition { Any, Windows9x, WindowsNT };

struct CatalogueRow {
  int position;
  SettingGroup group;
  std::string_view label;
  std::string_view subheading;  // the sub-label above the row's label, if any
  std::string_view control;     // the object name of the row's control on the window
  ControlKind kind;
  std::string_view address;  // "\NODE\PATH\;ENTRY"
  PlatformCondition condition;
  std::string_view section;  // settings-file section and key
  std::string_view key;
};

inline constexpr std::size_t kCatalogueSize = 27;

// All rows in transfer order.
std::span<const CatalogueRow, kCatalogueSize> SettingsCatalogue();

// The 26 rows an engine transfer moves: the shared-memory location only from the box
// of the running platform.
std::vector<const CatalogueRow*> EngineTransferRows(bool isWinNT);

// The 27 rows a settings-file transfer moves.
std::vector<const CatalogueRow*> FileTransferRows();

// The heading the window shows above a group.
std::string_view GroupHeading(SettingGroup group);

// How a message names a row so that the two "LANGDRIVER" and the two
// "SHAREDMEMLOCATION" rows can be told apart.
std::string SettingName(const CatalogueRow& row);

// TrueFalse's rule: a stored text is TRUE only when it is exactly "TRUE".
bool IsTrueText(std::string_view text);

// The row whose settings-file key is `key`, in any ASCII letter case; null when none is.
const CatalogueRow* FindByKey(std::string_view key);

}  // namespace settings
