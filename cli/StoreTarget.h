// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Keeps export's settings file away from the engine's store, which only the engine
// writes (under its lock and queue).
#pragma once

#include <string>

namespace platform {
class FileSystem;
}

namespace cli {

// Refuses, with a message naming both files, a settings file `target` that resolves (its
// links followed, the store's %NAME% references expanded) into the folder of the engine's
// store `store` (as the installation record gives it) or of its published copy, whether
// it exists yet or not, or that is the store under another name (a hard link). Nothing
// is refused when the store's path is unknown (empty).
void RefuseStoreAsTarget(const platform::FileSystem& files, const std::string& store,
                         const std::string& target);

}  // namespace cli
