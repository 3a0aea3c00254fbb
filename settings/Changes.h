// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Changing the engine's values: what a change would do, worked out once, from what the
// engine holds at the moment of the change, and the change applied in one engine session
// that stores all of it or none. The window and the command line both change values
// through here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "History.h"
#include "SettingValues.h"
#include "Transfers.h"

namespace dbe {
class ConfigAccess;
class HeldSession;
}  // namespace dbe

namespace settings {

// One value a change sets: the engine's text before it and after it (single-byte).
struct ValueChange {
  const CatalogueRow* row = nullptr;
  std::string before;
  std::string after;
};

// What a change may use of the engine: its one session type, its values (read within the
// session, so that a session sees its own changes), and its nodes for the history.
struct EngineServices {
  dbe::HeldSession& session;
  dbe::ConfigAccess& config;
  NodeWalker walk;
};

// A value that must be as given for the change to go ahead (set --expect KEY=VALUE).
struct Expectation {
  const CatalogueRow* row = nullptr;
  std::string value;  // UTF-8
};

struct ChangeOptions {
  std::vector<Expectation> expected;
  bool checkOnly = false;    // every check, nothing stored
  bool findSession = false;  // look up the history session of the change stored
  // A further check inside the session, before anything is sent; throws to refuse.
  std::function<void(dbe::ConfigAccess&)> checkInSession;
};

struct ChangeOutcome {
  std::vector<ValueChange> changed;     // the rows whose value differs, in catalogue order
  bool stored = false;                  // a session was stored
  std::optional<std::int64_t> session;  // its history session, when found
};

// A value found other than expected: names the key, its value, and from the history who
// changed it and when; nothing was stored.
class ValueChangedSince : public dbe::Exception {
 public:
  ValueChangedSince(const CatalogueRow& row, const std::string& current,
                    const std::optional<HistorySession>& lastChange);
};

// The history, newest session first, read in one engine session (see History.h).
void ReadHistory(EngineServices& engine, const std::function<bool(HistorySession&)>& visit);

// Reads each row's engine value into `values`, in one engine session.
void ReadValues(EngineServices& engine, const Rows& rows, SettingValues& values);

// The rows of `rows` whose engine value differs from `checked` (the values as the engine
// stores them, one for each row), read from `config` now.
std::vector<ValueChange> PlanChange(dbe::ConfigAccess& config, const Rows& rows,
                                    const std::vector<std::string>& checked);

// Stores `values` for `rows` as one engine session, after checking every value (a
// FALSE/TRUE row's value must be one of the two words): only the values that differ
// from the engine's are sent, none when none differs. A value another writer changes
// between this session's reading and its commit makes the engine refuse the session;
// it is then run again (a few times at most), so that the last writer wins unless an
// expectation says otherwise. Throws the first check's or the engine's failure, having
// stored nothing.
ChangeOutcome ChangeValues(EngineServices& engine, const Rows& rows, const SettingValues& values,
                           const ChangeOptions& options = {});

// Sets the values history session `id` changed back to their old texts, as one new
// session with the checks of set; refused, naming the keys, when a value no longer holds
// what the session left in it (unless `force`), or when the session changed a value this
// program does not set. Throws with the reason, having stored nothing.
ChangeOutcome RevertSession(EngineServices& engine, std::int64_t id, bool force, bool isWinNT);

// After a commit: the history session of the change just stored (`changed`), found by
// this process's id and user id (see OwnHistorySession); nothing when none is found.
std::optional<std::int64_t> OwnSessionOf(EngineServices& engine,
                                         const std::vector<ValueChange>& changed);

// The window's change: the rows the user edited since the engine was last read
// (`reading`), where the engine's value of an edited row may have been changed by
// someone else meanwhile.
enum class ConflictAnswer {
  Overwrite,   // store the user's values over the others'
  KeepTheirs,  // keep the others' values, store the rest
  Cancel,      // store nothing
};
// Asked with the edited rows whose engine value someone else changed since the reading:
// each with the value now in the engine (before) and the user's (after).
using AskConflicts = std::function<ConflictAnswer(const std::vector<ValueChange>& conflicts)>;

struct EditOutcome {
  bool stored = false;  // false: cancelled, nothing stored
  Rows kept;            // rows the user left alone (or kept) that others had changed
};

// Stores the edited rows of `values` in one engine session, every value checked first.
// An edited row whose engine value differs from what `reading` holds is asked about
// before anything is stored; so is one the engine reports changed by another writer at
// the commit (the question is asked again with what the engine then holds). Rows left
// as read keep whatever the engine holds. `reading` then holds the values stored.
EditOutcome StoreEdited(dbe::HeldSession& session, dbe::ConfigAccess& config, const Rows& rows,
                        const SettingValues& values, EngineReading& reading,
                        const AskConflicts& ask);

}  // namespace settings
