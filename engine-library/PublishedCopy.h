// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The published copy of a store: what every reader reads, opened without any lock (SQLite's
// immutable open), so that no reader ever waits on a writer and nothing a reader does can
// hold one up. The store's writer replaces it after each commit, before it answers, so a
// change is visible to its maker at once; a publishing cut short leaves the copy behind,
// and the next opening by a writer publishes it again.
//
// It lives in the folder `published` beside the store, the store folder owner's, which
// only that owner writes and everyone reads. A new copy is made there as a file of its own
// that nothing else can have opened, written page by page from the store (so memory does
// not grow with the store), synced, renamed over the copy, and the folder synced.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <optional>
#include <string>

namespace enginelib {

std::string publishedFolder(const std::string &storePath);
std::string publishedCopy(const std::string &storePath);

// For readers: the copy's status, nothing when it is not there; throws
// EngineFailure(STORE_FOREIGN_FILE) unless its folder and the copy are the store folder
// owner's, which nobody else may write, and the copy is a regular file with one name.
std::optional<struct stat> checkPublishedCopy(const std::string &storePath);

// Makes the published folder when missing, and gives it to the folder's owner, mode 0755.
// Run by the store's writer only.
void providePublishedFolder(const std::string &storePath, const struct stat &folder);

// Whether the copy is missing or holds another state than the store open on `live`.
bool copyIsBehind(const std::string &storePath, sqlite3 *live);

// Replaces the copy with the store open on `live`, each page checked as it is read,
// durably. Throws EngineFailure, the copy then being the one before. Run by the store's
// writer, under its lock.
void publishCopy(const std::string &storePath, sqlite3 *live);

// The URI SQLite opens the copy at `path` by, read-only and without locks.
std::string immutableUri(const std::string &path);

}  // namespace enginelib
