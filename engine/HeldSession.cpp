// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "HeldSession.h"

#include "Engine.h"
#include "Exceptions.h"

namespace dbe {

void EngineHeldSession::begin() {
  if (const DBIResult status = engine_.DbiInit(nullptr); status != DBIERR_NONE)
    throw EDBEngineError(status, engine_.failureCause(status));
  held_ = true;
}

void EngineHeldSession::commit() {
  if (!held_) return;
  held_ = false;
  if (const DBIResult status = engine_.DbiExit(); status != DBIERR_NONE)
    throw EDBEngineError(status, engine_.failureCause(status));
}

void EngineHeldSession::abandon() noexcept {
  if (!held_) return;
  held_ = false;
  // A change the engine refuses, whatever its status, fails the whole session: the last
  // stop then stores none of it. A change on no cursor is the one refused without
  // touching anything.
  engine_.DbiModifyRecord(nullptr, nullptr, 0);
  engine_.DbiExit();
}

}  // namespace dbe
