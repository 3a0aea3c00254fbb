// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The files the engine keeps in a store's folder, and what it takes before it uses one.
//
// The store's folder is written by its owner only. The store and its companions (its
// journal and its queue) are made there by that owner, of the folder's group, mode 0660,
// and kept for good, so that no other user ever makes or removes a file there. Each is
// opened without following a link and without waiting on a FIFO, and refused
// (DBIERR_STORE_FOREIGN_FILE) unless it is a regular file with one name, the store owned by
// the folder's owner and its companions of the store's owner, group and mode. Users who
// may not write the store read its published copy (PublishedCopy.h) instead.
#pragma once

#include <sys/stat.h>

#include <string>

#include "FileDescriptor.h"

namespace enginelib {

// The mode of the store and its companions: its owner and group only.
constexpr mode_t kStoreMode = 0660;

std::string journalPath(const std::string &storePath);
std::string queuePath(const std::string &storePath);

// Whether nothing is at `path`, or a regular file with one name; opens nothing.
bool isPlainFileOrMissing(const char *path);

// Opens `path` with `flags` (O_RDONLY or O_RDWR), following no link and waiting on no
// FIFO. Not valid when nothing is there; throws EngineFailure(DBIERR_STORE_FOREIGN_FILE)
// when what is there is not a regular file with one name.
platform::FileDescriptor openPlainFile(const std::string &path, int flags);

// The store's status, checked: throws EngineFailure(DBIERR_STORE_FOREIGN_FILE) unless the
// store is a plain file owned by its folder's owner that no other user may write.
struct stat checkStore(const std::string &storePath);

// Throws EngineFailure(DBIERR_STORE_FOREIGN_FILE) unless the companion whose status is
// `companion` is a plain file with the store's owner, group and mode.
void checkCompanion(const struct stat &companion, const struct stat &store);
// The same for the companion at `path`, when there is one; opens nothing.
void checkCompanionAt(const std::string &path, const struct stat &store);

// Writes all of `bytes` to `fd` and makes them durable; throws EngineFailure(STORE_IO).
void writeDurably(int fd, const std::string &bytes);

// Whether this process may change the store at `storePath` (its effective rights).
bool mayWrite(const std::string &storePath);

// Makes the companion at `path` when it is missing, of `group` and kStoreMode.
void provideCompanion(const std::string &path, gid_t group);

// Gives the open store or companion `fd` the group `group` and kStoreMode, where the file
// system keeps them.
void giveStoreAccess(int fd, gid_t group);

// Run by the folder's owner at each start: gives the store its group and mode and makes
// what is missing of its journal and queue and of the folder its copy is published in,
// all kept from then on. Does nothing for any other user.
void provideCompanions(const std::string &storePath, const struct stat &store);

}  // namespace enginelib
