// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the engine's store lives, as the file system resolves it: the folders that only
// the engine writes, which no settings file of ours may be written into.
#pragma once

#include <string>

#include "EnvironmentStrings.h"

namespace platform {

// The folder, inside the store's folder, that holds the store's published read-only copy.
inline constexpr const char* kPublishedFolderName = "published";

// The absolute path `path` leads to, every symbolic link followed (the last name's too,
// even one leading nowhere yet); a name that does not exist yet is kept under its
// resolved folder. Relative paths start from the working folder.
std::string ResolvedPath(const std::string& path);

// Whether `target` resolves into the folder of the engine's store `storeSetting` (as the
// installation record gives it, %NAME% references expanded) or into the published copy's
// folder, wherever a link puts that one; false when the store is not named.
bool ResolvesIntoStoreFolders(const std::string& storeSetting, const std::string& target);

}  // namespace platform
