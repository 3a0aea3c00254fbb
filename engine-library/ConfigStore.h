// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's persistent configuration as every process reads it: the store's published
// copy, opened without any lock, so no reading waits on a writer. One is opened for one
// engine session (first start to last stop); the session's changes go to the store's
// writer at its end (StoreWriter.h, ChangeRouting.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConfigEntry.h"
#include "Sqlite.h"
#include "dbe32.h"

namespace enginelib {

class ConfigStore {
 public:
  // Opens the published copy of the store at `path`, having the store and its copy made
  // first when there is no copy. Throws EngineFailure.
  static std::unique_ptr<ConfigStore> open(const std::string &path);
  ~ConfigStore();

  // Where a node's entries continue: after the entry at (position, id).
  using Key = std::pair<std::int64_t, std::int64_t>;

  // Reads the copy published last from now on, when a writer replaced it since it was
  // opened. Node and entry ids stay what they were from copy to copy.
  void followNewCopy();

  // The node named by `levels` (outermost first) and its first `count` entries, read in
  // one state of the store. Throws EngineFailure(DBIERR_NODE_NOT_FOUND) when there is no
  // such node.
  std::pair<NodeId, std::vector<ConfigEntry>> openNode(const std::vector<std::string> &levels,
                                                       std::size_t count);

  // The next at most `count` entries of `node` after `after`, in the store's order.
  std::vector<ConfigEntry> entriesAfter(NodeId node, Key after, std::size_t count);

  // Every reading crosses the node's entries in its index with a second index and with
  // the table, and refuses a store where they differ (DBIERR_STORE_DAMAGED).

  // Runs `read` on the store's connection in one reading, as the node readings run.
  std::vector<ConfigEntry> readWith(
      const std::function<std::vector<ConfigEntry>(sqlite3 *db)> &read);

 private:
  struct PageQueries;
  ConfigStore(std::string path, Connection db, ino_t copy);
  // Opens the copy published last; its inode is `copy` when known.
  static Connection openCopy(const std::string &path, ino_t &copy);

  // Runs `read` in one read transaction.
  template <typename Read>
  auto reading(Read &&read);

  PageQueries &pageQueries();
  std::vector<ConfigEntry> page(NodeId node, Key after, std::size_t count);
  NodeId findNode(const std::vector<std::string> &levels);

  std::string path_;
  ino_t copy_;  // the copy the connection reads, to notice a newer one
  Connection db_;
  std::unique_ptr<PageQueries> pageQueries_;  // finalized before the connection closes
};

}  // namespace enginelib
