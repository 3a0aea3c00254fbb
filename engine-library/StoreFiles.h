// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The files the engine keeps in a store's folder, and what it takes before it uses one.
//
// The store's folder and everything in it are written by its owner only: the configuration
// service's user in a system install, the user who owns a local tree otherwise (root's
// processes also write there when no service can be reached, and give what they make to the
// folder's owner). The store, its journal and the writers' lock file are that owner's, mode
// 0600, so nobody else can open, link, lock or replace them; everyone reads the published
// copy (PublishedCopy.h). Each file is opened without following a link and without waiting
// on a FIFO, and refused (DBIERR_STORE_FOREIGN_FILE) unless it is a regular file with one
// name of the folder's owner.
#pragma once

#include <sys/stat.h>

#include <string>

#include "FileDescriptor.h"

namespace enginelib {

// The mode of the store and its companions: their owner's alone.
constexpr mode_t kStoreMode = 0600;

std::string journalPath(const std::string &storePath);
// The file whose lock a writer holds from its opening of the store to its publishing.
std::string lockPath(const std::string &storePath);
// The queue file of the engine before, which the writer removes.
std::string earlierQueuePath(const std::string &storePath);

// Whether nothing is at `path`, or a regular file with one name; opens nothing.
bool isPlainFileOrMissing(const char *path);

// Opens `path` with `flags` (O_RDONLY or O_RDWR), following no link and waiting on no
// FIFO. Not valid when nothing is there; throws EngineFailure(DBIERR_STORE_FOREIGN_FILE)
// when what is there is not a regular file with one name.
platform::FileDescriptor openPlainFile(const std::string &path, int flags);

// The status of the folder holding `storePath`; throws EngineFailure(STORE_UNREADABLE).
struct stat storeFolderStatus(const std::string &storePath);

// Whether anything has the store's name `storePath`; opens nothing.
bool storeExists(const std::string &storePath);

// Whether this process writes the store at `storePath` itself: its user owns the store's
// folder.
bool ownsStoreFolder(const std::string &storePath);

// The store's status, checked: throws EngineFailure(DBIERR_STORE_FOREIGN_FILE) unless the
// store is a plain file owned by its folder's owner that no other user may write.
struct stat checkStore(const std::string &storePath);

// Throws EngineFailure(DBIERR_STORE_FOREIGN_FILE) unless the companion at `path`, when there
// is one, is a plain file of the store's owner.
void checkCompanionAt(const std::string &path, const struct stat &store);

// Writes all of `bytes` to `fd` and makes them durable; throws EngineFailure(STORE_IO).
void writeDurably(int fd, const std::string &bytes);

// Gives the open file `fd`, made by this process in the store's folder, to the folder's
// owner and group with `mode`, where the file system keeps them.
void giveToFolderOwner(int fd, const struct stat &folder, mode_t mode);

// Makes the companion at `path` when it is missing: the folder owner's, kStoreMode.
void provideCompanion(const std::string &path, const struct stat &folder);

}  // namespace enginelib
