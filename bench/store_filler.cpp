// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Fills a store for the benchmarks of cost that grows with the data (bench/measure_all.sh),
// as another program or a long-used machine would have left it, through SQLite alone, then
// gives every page its checksum again as the engine writes it:
//   ravelstone_store_filler STORE entries COUNT other|read
//     COUNT value entries in a node of their own, or after those of the node SYSTEM/INIT;
//   ravelstone_store_filler STORE history COUNT
//     COUNT sessions of one change each.
// The engine publishes its copy again at the next change.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "PageChecksum.h"

namespace {

void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
}

std::string numbers(long count) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(count) + ") ";
}

void fill(sqlite3* db, const std::string& what, long count, const std::string& where) {
  exec(db, "BEGIN");
  if (what == "entries") {
    if (where == "other")
      exec(db,
           "INSERT INTO entries (parent, position, name, description, is_node, value)"
           " VALUES (NULL, 100000000, 'FILLER', 'Entries of another program', 1, '')");
    const std::string parent =
        where == "other" ? "(SELECT id FROM entries WHERE name = 'FILLER' AND parent IS NULL)"
                         : "(SELECT id FROM entries WHERE name = 'INIT' AND parent ="
                           " (SELECT id FROM entries WHERE name = 'SYSTEM' AND parent IS NULL))";
    exec(db, numbers(count) +
                 "INSERT INTO entries (parent, position, name, description, is_node, value)"
                 " SELECT " +
                 parent +
                 ", 100000000 + i, 'ENTRY' || i, 'An added entry', 0, 'value' || i FROM n");
  } else {
    exec(db, "CREATE TEMP TABLE base AS SELECT coalesce(max(id), 0) AS id FROM history");
    exec(db, numbers(count) +
                 "INSERT INTO history (id, time, uid, pid, user, program)"
                 " SELECT (SELECT id FROM base) + i, '2026-01-01T00:00:00Z', 0, 1, 'root',"
                 " 'ravelstone-cli' FROM n");
    exec(db, numbers(count) +
                 "INSERT INTO history_changes (session, position, node, entry, old, new)"
                 " SELECT (SELECT id FROM base) + i, 1, '\\SYSTEM\\INIT\\', 'MEMSIZE', '16', '24'"
                 " FROM n");
  }
  exec(db, "COMMIT");
}

// Each page's checksum written again, as the engine's file layer writes it.
void stampChecksums(const std::string& store) {
  std::string bytes;
  {
    std::ifstream in(store, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (bytes.size() <= enginelib::kReserveByte || bytes[enginelib::kReserveByte] == 0) return;
  const int pageSize =
      (static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]));
  enginelib::stampPages(bytes, pageSize == 1 ? 65536 : pageSize);
  std::ofstream(store, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  // The next start publishes the store as it is now.
  const auto slash = store.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : store.substr(0, slash);
  std::remove((folder + "/published/" + store.substr(slash + 1)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 2 ? argv[2] : "";
  if (!((what == "entries" && argc == 5) || (what == "history" && argc == 4))) {
    std::cerr << "usage: ravelstone_store_filler STORE entries COUNT other|read\n"
                 "       ravelstone_store_filler STORE history COUNT\n";
    return 2;
  }
  sqlite3* db = nullptr;
  try {
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open the store");
    fill(db, what, std::atol(argv[3]), argc == 5 ? argv[4] : "");
    sqlite3_close(db);
    db = nullptr;
    stampChecksums(argv[1]);
  } catch (const std::exception& failure) {
    std::cerr << "ravelstone_store_filler: " << failure.what() << "\n";
    sqlite3_close(db);
    return 1;
  }
  return 0;
}
