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

// Refuses, with a message naming both files, a settings file `target` that is the
// engine's store `store` (the same file under any name: a hard or symbolic link, another
// spelling) or one of its companions: a file in the store's folder whose name starts with
// the store's file name (its journal, its queue, a store being published), whether it
// exists yet or not. Nothing is refused when the store's path is unknown (empty).
void RefuseStoreAsTarget(const platform::FileSystem& files, const std::string& store,
                         const std::string& target);

}  // namespace cli
