// The checks every value passes before a transfer sends the first one, so that a
// refused transfer has stored or written nothing.
#pragma once

#include <string>
#include <vector>

#include "SettingValues.h"

namespace settings {

// The rows' values as the engine stores them: single-byte text of at most 127
// characters. Throws EDatabaseError naming the first setting whose value fails.
std::vector<std::string> EngineValues(const std::vector<const CatalogueRow*>& rows,
                                      const SettingValues& values);

// The rows' values as the settings file keeps them: single-byte text on one line.
// Throws EDatabaseError naming the first setting whose value fails.
std::vector<std::string> FileValues(const std::vector<const CatalogueRow*>& rows,
                                    const SettingValues& values);

}  // namespace settings
