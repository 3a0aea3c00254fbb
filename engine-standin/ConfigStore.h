// The engine's persistent configuration, kept in an SQLite database file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AccessQueue.h"
#include "ConfigEntry.h"
#include "Sqlite.h"

namespace standin {

class ConfigStore {
 public:
  // Opens the store at `path`, first creating it with the default configuration when
  // no file is there. Throws EngineFailure; an existing file is never changed here.
  static std::unique_ptr<ConfigStore> open(const std::string &path);

  // The entries directly below the node named by `levels` (outermost first), in the
  // store's order. Throws EngineFailure(DBIERR_NODE_NOT_FOUND) when there is no such node.
  std::vector<ConfigEntry> entriesBelow(const std::vector<std::string> &levels) const;

  // Replaces the value of the value entry `id` in one durable transaction, after waiting
  // for this process's turn in the store's queue, as every reading does. The first change of a
  // session first checks the whole store and refuses a damaged one (DBIERR_STORE_DAMAGED).
  void replaceValue(std::int64_t id, std::string_view value);

 private:
  ConfigStore(Connection db, AccessQueue queue) : db_(std::move(db)), queue_(std::move(queue)) {}

  // The row id of the node; nothing for the root, which has no row.
  std::optional<std::int64_t> findNode(const std::vector<std::string> &levels) const;

  Connection db_;
  AccessQueue queue_;
  bool checked_ = false;  // the whole store was found sound in this session
};

}  // namespace standin
