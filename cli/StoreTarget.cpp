// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreTarget.h"

#include <stdexcept>

#include "FileSystem.h"
#include "Messages.h"
#include "StoreFolders.h"

namespace cli {

// Throws when the target lies in the store's folders or is the store itself, and returns quietly
// otherwise. It has to run before the target is opened for writing, since its messages say that
// nothing was written.
void RefuseStoreAsTarget(const platform::FileSystem& files, const std::string& store,
                         const std::string& target) {
  if (store.empty()) return;
  const std::string expanded = platform::ExpandEnvironmentStrings(store);
  // This test takes the store's path as recorded, while sameFile and the messages need the
  // expanded one.
  if (platform::ResolvesIntoStoreFolders(store, target))
    throw std::runtime_error(
        settings::FileNameText(target) + " is in the folder of the engine's store " +
        settings::FileNameText(expanded) + ", which only the engine writes; nothing was written");
  // A hard link elsewhere is the store under another name.
  if (files.sameFile(target, expanded))
    throw std::runtime_error(settings::FileNameText(target) + " is the engine's store " +
                             settings::FileNameText(expanded) +
                             ", which only the engine writes; nothing was written");
}

}  // namespace cli
