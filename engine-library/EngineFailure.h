// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A failure inside the engine, carried as the status that the caller will receive.
#pragma once

#include <exception>

#include "dbe32.h"

namespace enginelib {

class EngineFailure : public std::exception {
 public:
  explicit EngineFailure(DBIResult status) : status_(status) {}
  DBIResult status() const { return status_; }
  const char *what() const noexcept override { return "engine failure"; }

 private:
  DBIResult status_;
};

}  // namespace enginelib
