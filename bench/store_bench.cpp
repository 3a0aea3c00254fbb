// The floor of a durable commit as the engine makes it: the write floor beside it, with
// the journal's removal made durable too (synchronous=EXTRA), so that the engine's
// writes are measured against the same durability they give.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

void check(int rc, sqlite3* db) {
  // The message belongs to the connection, so this must run before `db` is closed; a null `db`
  // gets the fixed text.
  if (rc != SQLITE_OK) throw std::runtime_error(db ? sqlite3_errmsg(db) : "sqlite failure");
}

// One iteration is 26 separate rounds of load, open, commit, close and unload, so the reported
// time covers 26 commits, not one.
void BM_Write26FloorExtra(benchmark::State& state) {
  char pattern[] = "/tmp/ravelstone-bench-extra-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
  const fs::path folder = pattern;
  const std::string path = (folder / "floor.db").string();
  const std::string library = std::string(ENGINE_LIBRARY_DIR) + "/IDAPI32.DLL";
  sqlite3* setup = nullptr;
  check(sqlite3_open(path.c_str(), &setup), setup);
  check(sqlite3_exec(setup,
                     "CREATE TABLE entry(id INTEGER PRIMARY KEY, value TEXT);"
                     "INSERT INTO entry VALUES(1, 'x');",
                     nullptr, nullptr, nullptr),
        setup);
  sqlite3_close(setup);
  // The two updates alternate so that each commit changes the row: commit 0 turns 'x' into 'y',
  // commit 1 turns it back.
  const char* const changes[] = {
      "BEGIN IMMEDIATE; UPDATE entry SET value = 'y' WHERE id = 1; COMMIT;",
      "BEGIN IMMEDIATE; UPDATE entry SET value = 'x' WHERE id = 1; COMMIT;"};
  std::size_t commit = 0;
  for (auto _ : state)
    for (int i = 0; i < 26; ++i) {
      // RTLD_NOW binds the library's undefined functions during the load, which puts that cost
      // inside the timed round.
      void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!loaded) throw std::runtime_error(dlerror());
      sqlite3* db = nullptr;
      check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
      // SQLite keeps the synchronous level per connection, so every newly opened one has to set it
      // again before its update.
      check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;", nullptr,
                         nullptr, nullptr),
            db);
      check(sqlite3_exec(db, changes[commit++ % 2], nullptr, nullptr, nullptr), db);
      sqlite3_close(db);
      dlclose(loaded);
    }
  fs::remove_all(folder);
}

BENCHMARK(BM_Write26FloorExtra)->Unit(benchmark::kMillisecond);

}  // namespace
