// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A failure inside the engine, carried as the status that the caller will receive.
#pragma once

#include <exception>
#include <new>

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

// The status `work` returns, or the one its failure carries: no exception ever leaves the
// engine's functions or the service's answers.
template <typename Work>
DBIResult statusOf(Work &&work) noexcept {
  try {
    return work();
  } catch (const EngineFailure &failure) {
    return failure.status();
  } catch (const std::bad_alloc &) {
    return DBIERR_NO_MEMORY;
  } catch (...) {
    // Nothing else is expected to be thrown; the caller gets a failure that says so.
    return DBIERR_INTERNAL;
  }
}

}  // namespace enginelib
