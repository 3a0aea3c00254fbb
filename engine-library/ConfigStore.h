// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's persistent configuration, kept in an SQLite database file. One store is
// opened for one engine session (first start to last stop), and the session's changes
// are one transaction.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AccessQueue.h"
#include "ConfigEntry.h"
#include "Sqlite.h"
#include "dbe32.h"

namespace enginelib {

class ConfigStore {
 public:
  // Opens the store at `path`, first creating it with the default configuration when
  // no file is there. A process that may write the store opens the live store; any other
  // reads its published copy, and the live store only while none was published. Throws
  // EngineFailure; no value of an existing store is changed here.
  static std::unique_ptr<ConfigStore> open(const std::string &path);
  ~ConfigStore();

  // Where a node's entries continue: after the entry at (position, id).
  using Key = std::pair<std::int64_t, std::int64_t>;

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

  // Replaces the value of the value entry `entry` within the session's transaction, and
  // returns the text it held. The session's first change waits for the sessions before
  // it and takes the store's write lock, held until the session ends. The entry is
  // checked against both indexes first.
  std::string replaceValue(const ConfigEntry &entry, std::string_view value);

  // Makes the session's changes durable, all together, after `beforeCommit` has added its
  // own writes to them (not called when the session changed nothing), then publishes the
  // store's copy; throws EngineFailure (nothing of them stored) when the commit fails or
  // when one of them failed before. A session without changes publishes the copy when it
  // is behind.
  void finishSession(const std::function<void(sqlite3 *db)> &beforeCommit);

  // A change of the session failed: none of its changes is stored, later ones are
  // refused with the first failure's status, which the session's end reports too.
  void failSession(DBIResult status);

 private:
  struct Session;
  struct PageQueries;
  ConfigStore(std::string path, Connection db, AccessQueue queue, bool publishes);
  // The live store, whose checked status is `info`; `writer` when this process may write it.
  static std::unique_ptr<ConfigStore> openLive(const std::string &path, struct stat info,
                                               bool writer);

  // Runs `read` in one read transaction, after a turn, or within the session's own
  // transaction when it has one.
  template <typename Read>
  auto reading(Read &&read);

  PageQueries &pageQueries();
  std::vector<ConfigEntry> page(NodeId node, Key after, std::size_t count);
  NodeId findNode(const std::vector<std::string> &levels);
  void beginSession();
  void addPageChecksums();

  // The store's bytes, each page checked, read in one state of the store.
  std::string image();
  // SQLite's change counter of the live store, which each commit changes.
  std::uint32_t changeCounter();
  bool copyIsBehind();
  // Publishes the store's copy, under the sessions' turn; a failure leaves the copy behind,
  // for the next session of a writer to publish.
  void publish() noexcept;

  std::string path_;
  bool publishes_;  // a writer of the live store
  Connection db_;
  std::unique_ptr<PageQueries> pageQueries_;  // finalized before the connection closes
  AccessQueue queue_;
  std::unique_ptr<Session> session_;  // from the session's first change
  std::optional<DBIResult> failure_;  // the first change of the session that failed
};

}  // namespace enginelib
