// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The file-version text shown for the engine library.
#pragma once

#include <optional>
#include <string>

#include "VersionInfo.h"

namespace editor {

// The key of the string table to read: the first language and code-page pair as
// "%.4X%.4X" (language 0 read as 1033, code page 0 as 1252), "040904E4" without a list.
std::string StringTableKey(const platform::VersionInfo& info);

// The non-empty "FileVersion" string of that table as stored, else the fixed file
// version as "major.minor.release.build".
std::string FileVersionText(const platform::VersionInfo& info);

// As FileVersionText; empty for a file without version information.
std::string FileVersionText(const std::optional<platform::VersionInfo>& info);

}  // namespace editor
