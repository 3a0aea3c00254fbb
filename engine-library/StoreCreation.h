// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Making a missing store: never clobbering one that is there or that another process
// is making at the same moment, never pairing it with a journal that is not its own, and
// leaving nothing behind when stopped at any moment.
#pragma once

#include <string>

namespace enginelib {

// When nothing exists at `path`, builds the default configuration in memory, writes it
// durably to a file that has no name yet in the same folder and links that file into
// place under a lock on the folder; where the file system has neither unnamed files nor
// hard links (FAT), writes it to `<path>.new` under that lock and renames it into place,
// and a `<path>.new` that a stopped maker left goes at the next making. The store is
// readable by all and writable by its owner, and by the folder's group when the folder
// is group-writable (it then gets that group). A store another process published meanwhile is then
// used as it is. A journal found under the store's name with no store beside it is set
// aside first (`<path>-journal.orphaned-N`), never deleted. A missing folder is not
// created. Throws EngineFailure.
void createStoreIfMissing(const std::string &path);

}  // namespace enginelib
