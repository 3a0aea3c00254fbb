// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The checks every value passes before a transfer sends the first one, so that a
// refused transfer has stored or written nothing. The window, `set` and `import` all come
// through here, so a value is taken or refused the same way whichever way it came in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SettingValues.h"

namespace settings {

// FALSE or TRUE in any letter case, in capitals; nothing for any other text.
std::optional<std::string> FalseTrueWord(const std::string& text);

// Refuses a FALSE/TRUE row whose value is not one of the two words, the empty text
// included: a value given by name (`set`, `import`) must be one of them. Throws
// EDatabaseError naming the first setting, its key and the value.
void CheckFalseTrueWords(const std::vector<const CatalogueRow*>& rows, const SettingValues& values);

// The rows' values as the engine stores them: single-byte text of at most 127
// characters on one line with no NUL, a FALSE/TRUE row's word in capitals (or the empty
// text of a list the window has not filled). Throws
// EDatabaseError naming the first setting whose value fails.
std::vector<std::string> EngineValues(const std::vector<const CatalogueRow*>& rows,
                                      const SettingValues& values);

// The rows' values as the settings file keeps them: single-byte text on one line with no
// NUL (a FALSE/TRUE row's text as the window shows it). Throws EDatabaseError naming the first
// setting whose value fails.
std::vector<std::string> FileValues(const std::vector<const CatalogueRow*>& rows,
                                    const SettingValues& values);

}  // namespace settings
