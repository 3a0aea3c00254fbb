// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "bcDBEinit.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "AnsiText.h"
#include "Exceptions.h"
#include "InstallationRecord.h"
#include "MessageBoxes.h"
#include "Registry.h"
#include "SystemInfo.h"
#include "Utf8Text.h"

namespace dbe {

namespace {

constexpr const char* kGetMissingSemicolon =
    "Invalid parameter passed tofunction.  There must be a semi-colon delimited sting passed";
constexpr const char* kSetMissingSemicolon =
    "Invalid parameter passed to function.  There must be a semi-colon delimited sting passed";
constexpr const char* kEngineLibraryFileName = "Dbe32.dll";

// Raises a failure status with what the engine knows of its cause.
void Check(const Engine& engine, DBIResult status) {
  if (status != DBIERR_NONE) throw EDBEngineError(status, engine.failureCause(status));
}

struct ConfigAddress {
  std::string nodePath;
  std::string entryName;
};

// Splits "\NODE\PATH\;ENTRY" at its first ";"; every later ";" belongs to the entry name.
ConfigAddress SplitAddress(const std::string& address, const char* missingSemicolonMessage) {
  const std::size_t semicolon = address.find(';');
  if (semicolon == std::string::npos) throw EDatabaseError(missingSemicolonMessage);
  return {address.substr(0, semicolon), address.substr(semicolon + 1)};
}

void RefuseOverlongNodePath(const ConfigAddress& parts, const std::string& address) {
  if (parts.nodePath.size() > kMaxNodePathLength) {
    throw EDatabaseError("The configuration node path of '" + address + "' is longer than " +
                         std::to_string(kMaxNodePathLength) + " characters");
  }
}

void RefuseOverlongValue(const std::string& value, const std::string& address) {
  if (value.size() > kMaxValueLength) {
    throw EDatabaseError("The value for '" + address + "' is longer than " +
                         std::to_string(kMaxValueLength) + " characters");
  }
}

std::string_view EntryName(const CFGDesc& record) {
  return {record.szNodeName, strnlen(record.szNodeName, sizeof record.szNodeName)};
}

std::string EntryValue(const CFGDesc& record) {
  return {record.szValue, strnlen(record.szValue, sizeof record.szValue)};
}

// Puts `value` (at most kMaxValueLength bytes) into the value field as NUL-terminated
// text; the field's bytes after the NUL stay as the engine delivered them.
void StoreValue(CFGDesc& record, const std::string& value) {
  std::memcpy(record.szValue, value.data(), value.size());
  record.szValue[value.size()] = '\0';
}

// What one configuration call has acquired of the engine: a start and a cursor.
class EngineSession {
 public:
  explicit EngineSession(Engine& engine) : engine_(engine) {}
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Releases quietly what a way out that skipped finish() left behind.
  ~EngineSession() {
    if (cursorOpen_ && engine_.DbiCloseCursor(&cursor_) != DBIERR_NONE) return;
    if (started_) engine_.DbiExit();
  }

  void start() {
    Check(engine_, engine_.DbiInit(nullptr));
    started_ = true;
  }

  void openCursor(int32_t openMode, const std::string& nodePath) {
    char path[DBI_MAX_PATH_SIZE] = {};
    std::memcpy(path, nodePath.data(), nodePath.size());  // length checked by the caller
    Check(engine_,
          engine_.DbiOpenCfgInfoList(nullptr, openMode, DBI_CFG_PERSISTENT, path, &cursor_));
    cursorOpen_ = true;
  }

  hDBICur cursor() const { return cursor_; }
  Engine& engine() { return engine_; }

  // Closes the cursor, then stops the engine, each only when this call acquired it. A
  // failing close leaves the engine started and raises; so does a failing stop.
  void finish() {
    if (cursorOpen_) {
      cursorOpen_ = false;
      if (const DBIResult status = engine_.DbiCloseCursor(&cursor_)) {
        started_ = false;
        Check(engine_, status);
      }
    }
    if (started_) {
      started_ = false;
      Check(engine_, engine_.DbiExit());
    }
  }

 private:
  Engine& engine_;
  hDBICur cursor_ = nullptr;
  bool started_ = false;
  bool cursorOpen_ = false;
};

// Runs `work` on the session and then its clean-up on every way out. An exception from
// the clean-up replaces one that `work` raised.
template <typename Work>
void RunThenFinish(EngineSession& session, Work&& work) {
  std::exception_ptr failure;
  try {
    std::forward<Work>(work)();
  } catch (...) {
    failure = std::current_exception();
  }
  session.finish();
  if (failure) std::rethrow_exception(failure);
}

// Fetches the next entry; false at the end of the node.
bool FetchNext(EngineSession& session, CFGDesc& record) {
  const DBIResult status =
      session.engine().DbiGetNextRecord(session.cursor(), DBI_NO_LOCK, &record, nullptr);
  if (status == DBIERR_EOF) return false;
  Check(session.engine(), status);
  return true;
}

void StartAndStop(Engine& engine) {
  Check(engine, engine.DbiInit(nullptr));
  Check(engine, engine.DbiExit());
}

}  // namespace

std::string GetConfigParam(Engine& engine, const std::string& address) {
  const ConfigAddress parts = SplitAddress(address, kGetMissingSemicolon);
  RefuseOverlongNodePath(parts, address);

  std::string result;
  EngineSession session(engine);
  RunThenFinish(session, [&] {
    session.start();
    session.openCursor(DBI_OPEN_READONLY, parts.nodePath);
    Check(engine, engine.DbiSetToBegin(session.cursor()));
    // Walks to the end of the node: of two entries with the name, the later one counts.
    CFGDesc record{};
    while (FetchNext(session, record)) {
      if (EntryName(record) == parts.entryName) result = EntryValue(record);
    }
  });
  return result;
}

void SetConfigParam(Engine& engine, const std::string& address, const std::string& value) {
  const ConfigAddress parts = SplitAddress(address, kSetMissingSemicolon);
  RefuseOverlongNodePath(parts, address);
  RefuseOverlongValue(value, address);

  EngineSession session(engine);
  RunThenFinish(session, [&] {
    session.start();
    session.openCursor(DBI_OPEN_READWRITE, parts.nodePath);
    bool found = false;
    CFGDesc record{};
    while (!found && FetchNext(session, record)) {
      if (EntryName(record) != parts.entryName) continue;
      StoreValue(record, value);
      Check(engine, engine.DbiModifyRecord(session.cursor(), &record, 0));
      found = true;
    }
    if (!found) throw EDatabaseError(address + " entry was not found in configuration file");
  });
}

void WalkConfigNode(Engine& engine, const std::string& nodePath,
                    const std::function<void(const ConfigRecord&)>& visit) {
  RefuseOverlongNodePath({nodePath, {}}, nodePath);
  EngineSession session(engine);
  RunThenFinish(session, [&] {
    session.start();
    session.openCursor(DBI_OPEN_READONLY, nodePath);
    Check(engine, engine.DbiSetToBegin(session.cursor()));
    CFGDesc record{};
    while (FetchNext(session, record)) {
      visit({std::string(EntryName(record)),
             {record.szDescription, strnlen(record.szDescription, sizeof record.szDescription)},
             EntryValue(record),
             record.bHasSubnodes != 0});
    }
  });
}

std::vector<ConfigRecord> ListConfigNode(Engine& engine, const std::string& nodePath) {
  std::vector<ConfigRecord> records;
  WalkConfigNode(engine, nodePath, [&](const ConfigRecord& record) { records.push_back(record); });
  return records;
}

void CheckDBE(Engine& engine, platform::MessageBoxes& messages) {
  try {
    StartAndStop(engine);
  } catch (const EDBEngineError& error) {
    messages.showErrorWithDetails("", platform::fromAnsi(error.message()),
                                  platform::ValidUtf8(error.detail()));
  }
}

bool DBEAvailable(Engine& engine) {
  try {
    StartAndStop(engine);
    return true;
  } catch (const EDBEngineError&) {
    return false;
  }
}

std::string GetDBEDllPath(const platform::Registry& registry) {
  return ReadInstallationString(registry, kDllPathValue) + kEngineLibraryFileName;
}

std::string GetDBEConfigFile(const platform::Registry& registry) {
  return ReadInstallationString(registry, kConfigFileValue);
}

std::uint16_t GetPlatformId(const platform::SystemInfo& system) {
  return static_cast<std::uint16_t>(system.platformId() & 0xFFFFu);
}

}  // namespace dbe
