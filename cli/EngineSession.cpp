// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineSession.h"

#include <cstdio>
#include <cstdlib>

namespace cli {

EngineSession::EngineSession(dbe::Engine& engine, int failureExitStatus)
    : engine_(engine),
      failureExitStatus_(failureExitStatus),
      startStatus_(engine.DbiInit(nullptr)),
      open_(startStatus_ == DBIERR_NONE) {}

EngineSession::~EngineSession() {
  if (open_) Abandon();
}

DBIResult EngineSession::Commit() {
  if (!open_) return DBIERR_NONE;
  open_ = false;
  return engine_.DbiExit();
}

void EngineSession::Abandon() const {
  // _Exit skips the handlers that a normal end runs, the engine library's among them;
  // the streams are flushed here, so what was printed before the failure is not lost.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(failureExitStatus_);
}

}  // namespace cli
