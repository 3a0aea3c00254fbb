// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The cause of a failure of the configuration store, as far as the installation record
// and the system tell it: the engine library gives only a status.
#pragma once

#include <string>

#include "dbe32.h"

namespace platform {
class PathAccess;
class Registry;
}  // namespace platform

namespace dbe {

// For the store's statuses: what is wrong with "CONFIGFILE01" in the installation record,
// or the store's path with the system's reason why this user cannot read or write it; for
// a store that may not be written, who may (root and the members of the store's group,
// named as the store's file or folder has it). Empty for any other status.
std::string StoreFailureCause(DBIResult status, const platform::Registry& registry,
                              const platform::PathAccess& paths);

// What is wrong with "HISTORYSIZE" in the installation record, which the engine then
// passes over for its default bound: a value of another type than a dword, or a line
// the reading passed over. Empty when it is a dword or missing, or the record cannot
// be read (whose failure the engine reports itself).
std::string HistorySizeProblem(const platform::Registry& registry);

}  // namespace dbe
