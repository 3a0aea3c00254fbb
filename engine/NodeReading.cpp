// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "NodeReading.h"

#include <cstring>

#include "Exceptions.h"
#include "bcDBEinit.h"

namespace dbe {

namespace {

void Check(DBIResult status) {
  if (status != DBIERR_NONE) throw EDBEngineError(status);
}

// An engine start with a read-only cursor on one node, both given back on every way
// out. close() gives them back reporting a failure; the destructor, quietly.
class NodeCursor {
 public:
  NodeCursor(Engine& engine, const std::string& nodePath) : engine_(engine) {
    Check(engine_.DbiInit(nullptr));
    started_ = true;
    char path[DBI_MAX_PATH_SIZE] = {};
    std::memcpy(path, nodePath.data(), nodePath.size());
    Check(
        engine_.DbiOpenCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, path, &cursor_));
    open_ = true;
  }
  ~NodeCursor() {
    if (open_ && engine_.DbiCloseCursor(&cursor_) != DBIERR_NONE) return;
    if (started_) engine_.DbiExit();
  }
  NodeCursor(const NodeCursor&) = delete;
  NodeCursor& operator=(const NodeCursor&) = delete;

  // The next entry; false at the node's end.
  bool next(CFGDesc& record) {
    const DBIResult status = engine_.DbiGetNextRecord(cursor_, DBI_NO_LOCK, &record, nullptr);
    if (status == DBIERR_EOF) return false;
    Check(status);
    return true;
  }
  void toBegin() { Check(engine_.DbiSetToBegin(cursor_)); }

  // A failing close leaves the engine started, as the single-value reading does.
  void close() {
    open_ = false;
    if (const DBIResult status = engine_.DbiCloseCursor(&cursor_)) {
      started_ = false;
      throw EDBEngineError(status);
    }
    started_ = false;
    Check(engine_.DbiExit());
  }

 private:
  Engine& engine_;
  hDBICur cursor_ = nullptr;
  bool started_ = false;
  bool open_ = false;
};

}  // namespace

std::map<std::string, std::string> ReadConfigNode(Engine& engine, const std::string& nodePath) {
  std::map<std::string, std::string> entries;
  NodeCursor cursor(engine, nodePath);
  cursor.toBegin();
  CFGDesc record{};
  while (cursor.next(record)) {
    entries[std::string(record.szNodeName, strnlen(record.szNodeName, sizeof record.szNodeName))] =
        std::string(record.szValue, strnlen(record.szValue, sizeof record.szValue));
  }
  cursor.close();
  return entries;
}

std::string NodeWalkingConfigAccess::get(const std::string& address) {
  const std::size_t semicolon = address.find(';');
  if (semicolon == std::string::npos || semicolon > kMaxNodePathLength)
    return GetConfigParam(engine_, address);
  const std::string nodePath = address.substr(0, semicolon);
  auto node = nodes_.find(nodePath);
  if (node == nodes_.end())
    node = nodes_.emplace(nodePath, ReadConfigNode(engine_, nodePath)).first;
  const auto entry = node->second.find(address.substr(semicolon + 1));
  return entry == node->second.end() ? std::string() : entry->second;
}

void NodeWalkingConfigAccess::set(const std::string& address, const std::string& value) {
  SetConfigParam(engine_, address, value);
  nodes_.erase(address.substr(0, address.find(';')));
}

}  // namespace dbe
