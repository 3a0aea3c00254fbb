// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Making a missing store: never clobbering one that is there or that another process
// is making at the same moment, never pairing it with a journal that is not its own, and
// leaving nothing behind when stopped at any moment.
#pragma once

#include <sys/stat.h>

#include <string>

namespace enginelib {

// When nothing exists at `path`, builds the default configuration in memory, writes it
// durably to a file that has no name yet in the same folder and links that file into
// place; where the file system has neither unnamed files nor hard links (FAT), writes it to
// `<path>.new` and renames it into place, and a `<path>.new` that a stopped writer left goes
// at the next making. The store is the folder owner's (`folder`), mode kStoreMode. A journal
// found under the store's name with no store beside it is set aside first
// (`<path>-journal.orphaned-N`), never deleted. A missing folder is not created. Run by the
// store's writer under its lock. Throws EngineFailure.
void createStoreIfMissing(const std::string &path, const struct stat &folder);

}  // namespace enginelib
