// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The published copy of a store: what users who may not write the store read, opened
// without any lock (SQLite's immutable open), so that nothing they do with it can hold up
// a writer. Every session that commits a change replaces it after its commit; a session
// of a writer that finds it behind the store (a publishing cut short) publishes it again.
//
// It lives in the folder `published` beside the store, which the store's group may
// write (members publish too) and everyone may read. A new copy is made there as a file
// of its own that nothing else can have opened, synced, renamed over the copy, and the
// folder synced; nothing else found there is ever opened or followed by a writer.
#pragma once

#include <sys/types.h>

#include <string>

namespace enginelib {

std::string publishedFolder(const std::string &storePath);
std::string publishedCopy(const std::string &storePath);

// Whether anything has the copy's name `copy`.
bool isPublished(const std::string &copy);

// Makes the published folder when missing: the folder owner's, of `group`, which may
// write it, and readable by all. Run by the store folder's owner only.
void providePublishedFolder(const std::string &storePath, gid_t group);

// Replaces the published copy of the store at `storePath` with `image`, durably. Throws
// EngineFailure, the copy then being the one before.
void publishCopy(const std::string &storePath, const std::string &image);

// The URI SQLite opens the copy at `path` by, read-only and without locks.
std::string immutableUri(const std::string &path);

}  // namespace enginelib
