// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The file layer every store connection goes through: an SQLite VFS over the system's own
// that writes each page's checksum (PageChecksum.h) with the page and checks it with each
// page read, so a damaged byte anywhere in a page is met as an error (SQLITE_IOERR_DATA),
// never read as a value, and so is a page cut short or copied to another place. A store of an
// earlier format is read under its own check until the writer converts it. The layer also refuses
// to open a store or journal that is not a plain file (a link, a FIFO, a file with more names).
#pragma once

#include <sqlite3.h>

namespace enginelib {

// The name of the file layer, registered with SQLite at its first use.
const char *checkedFilesVfs();

// Whether the pages of the main database of `db` are in this engine's format (numbered and
// checked); false for a store of an earlier format. Known once its first page was read.
bool pagesAreNumbered(sqlite3 *db);

}  // namespace enginelib
