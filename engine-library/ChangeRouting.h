// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Who writes the store for this process: the process itself when its user owns the store's
// folder (a local tree), else the configuration service; root's processes write themselves
// when no service can be reached (a chroot, the package's configure step), and give what
// they make to the folder's owner. Every other user then gets DBIERR_SERVICE_UNREACHABLE.
#pragma once

#include <cstdint>
#include <string>

#include "ChangeRequest.h"

namespace enginelib {

// Makes the store at `storePath` and its published copy, when the copy is missing.
// Throws EngineFailure.
void providePublishedCopy(const std::string &storePath);

// Has the session's changes applied to the store at `storePath` by its writer, with the
// history bound of the machine registry at `registryPath`; returns the history entry's id
// (0 when no value changed). Throws EngineFailure, nothing of them stored.
std::int64_t commitChanges(const std::string &storePath, const std::string &registryPath,
                           const ChangeRequest &changes);

}  // namespace enginelib
