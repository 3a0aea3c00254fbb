// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreTarget.h"

#include <array>
#include <stdexcept>

#include "FilePaths.h"
#include "FileSystem.h"
#include "Messages.h"

namespace cli {
namespace {

// The names the engine gives the files that belong to its store.
constexpr std::array<const char*, 3> kCompanionSuffixes{"-journal", "-queue", ".new"};

bool IsStoreOrCompanion(const platform::FileSystem& files, const std::string& store,
                        const std::string& target) {
  if (files.sameFile(target, store)) return true;
  for (const char* suffix : kCompanionSuffixes)
    if (files.sameFile(target, store + suffix)) return true;
  return platform::fileNameOf(target).starts_with(platform::fileNameOf(store)) &&
         files.sameFile(platform::folderOf(target), platform::folderOf(store));
}

}  // namespace

void RefuseStoreAsTarget(const platform::FileSystem& files, const std::string& store,
                         const std::string& target) {
  if (store.empty() || !IsStoreOrCompanion(files, store, target)) return;
  throw std::runtime_error(settings::FileNameText(target) + " is the engine's store " +
                           settings::FileNameText(store) +
                           " or one of its files, which only the engine writes; nothing was "
                           "written");
}

}  // namespace cli
