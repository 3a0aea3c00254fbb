// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine library's side of the configuration service: one request on the system bus.
// The bus library is loaded only when a request is made, so that a reading never pays for
// it, and released after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ChangeRequest.h"
#include "dbe32.h"

namespace enginelib {

struct ServiceAnswer {
  DBIResult status = DBIERR_NONE;
  std::int64_t session = 0;
};

// The answer of the service that keeps the store at `storePath` to the change request;
// nothing when no such service could be reached (no system bus, no bus library, no such
// service on the bus, or one that keeps another store). Never asks for a password itself:
// the caller's polkit agent does, when the caller has one.
std::optional<ServiceAnswer> askServiceToApply(const std::string &storePath,
                                               const ChangeRequest &changes,
                                               const std::string &program);

// The same service's answer to a request to make the store and its copy.
std::optional<ServiceAnswer> askServiceToPublish(const std::string &storePath);

}  // namespace enginelib
