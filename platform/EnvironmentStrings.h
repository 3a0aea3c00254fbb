// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Expandable registry strings, read as the platform reads them: the engine finds its store
// by one, and the programs name the same store through it.
#pragma once

#include <string>

namespace platform {

// `text` with each %NAME% replaced by the environment variable's value; a reference to a
// variable that is not set is left as it stands, as the engine leaves it.
std::string ExpandEnvironmentStrings(const std::string& text);

}  // namespace platform
