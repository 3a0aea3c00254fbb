// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The command's one engine session, and the only two ways it ends.
#pragma once

#include "Engine.h"

namespace cli {

// The engine started once for the whole command and held: the engine stays started (and
// its library loaded) between the values, each of which still starts and stops it as in
// the window. The engine keeps a process's changes together from its first start to its
// last stop, and stores them at that last stop; it offers no way to drop them, other than
// the process ending before that stop. So the session ends in one of two ways:
//   - Commit(): the last stop, which stores every change sent, or none when it fails;
//   - Abandon(): the process ends at once with the failure status, without the last stop,
//     so that none of the changes sent is stored.
// A started session that goes out of scope without Commit() (a failure's early return, an
// exception passing through) is abandoned, never stopped: no path but Commit() reaches the
// last stop, so a failed command cannot store a part of its changes. A command that is
// to run inside a longer process has to be given an engine session of its own process.
class EngineSession {
 public:
  EngineSession(dbe::Engine& engine, int failureExitStatus);
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // DBIERR_NONE when the engine started; otherwise the session never began and ends
  // quietly.
  DBIResult startStatus() const { return startStatus_; }

  // The last stop: stores the session's changes. Its status; a session that failed to
  // start, or was already committed, has nothing to stop and gives DBIERR_NONE.
  DBIResult Commit();

  // Ends the process with the failure status, standard output and error flushed, without
  // the engine's last stop.
  [[noreturn]] void Abandon() const;

 private:
  dbe::Engine& engine_;
  int failureExitStatus_;
  DBIResult startStatus_;
  bool open_;  // started and not yet committed
};

}  // namespace cli
