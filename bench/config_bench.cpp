// Reading and writing the 26 catalogue values through the engine link against the real
// engine library, installed into a temporary tree laid out like an installed prefix,
// beside the floors of the same work done by hand in the same run: loading and really
// releasing that library, opening the store, and one row read or one durable one-row
// commit per value.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "EngineLink.h"
#include "LibraryLoader.h"
#include "Registry.h"
#include "SettingsCatalogue.h"
#include "bcDBEinit.h"

namespace {

namespace fs = std::filesystem;

// The engine library, a machine registry and a store of their own in a temporary tree.
class Installation {
 public:
  Installation() {
    char pattern[] = "/tmp/ravelstone-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    store_ = (dir_ / "DBE32.CFG").string();
    const fs::path engineDir = dir_ / RAVELSTONE_ENGINE_DIR;
    const fs::path reg = dir_ / RAVELSTONE_REGISTRY_DIR / "machine.reg";
    fs::create_directories(engineDir);
    fs::create_directories(reg.parent_path());
    library_ = engineDir / "DBE32.DLL";
    fs::copy_file(ENGINE_LIBRARY, library_);
    std::ofstream(reg) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
                       << "\"DLLPATH\"=\"" << engineDir.string() << "/\"\n"
                       << "\"CONFIGFILE01\"=\"" << store_ << "\"\n";
    registry_ = platform::makeRegistryFile(reg.string());
    loader_ = platform::makeSystemLibraryLoader();
    link_ = std::make_unique<dbe::EngineLink>(*loader_, *registry_);
    dbe::GetConfigParam(*link_, "\\SYSTEM\\INIT\\;LANGDRIVER");  // creates the store
  }
  ~Installation() { fs::remove_all(dir_); }

  dbe::Engine& engine() { return *link_; }
  const std::string& store() const { return store_; }
  const fs::path& library() const { return library_; }
  fs::path file(const char* name) const { return dir_ / name; }

 private:
  fs::path dir_;
  fs::path library_;
  std::string store_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<platform::LibraryLoader> loader_;
  std::unique_ptr<dbe::EngineLink> link_;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw std::runtime_error(db ? sqlite3_errmsg(db) : "sqlite failure");
}

// Loading and releasing the engine library, as the link does around every value: the
// library really goes at each release, so each load maps it again.
struct LoadedLibrary {
  void* handle = dlopen(installation().library().c_str(), RTLD_NOW | RTLD_LOCAL);
  LoadedLibrary() {
    if (!handle) throw std::runtime_error(dlerror());
  }
  ~LoadedLibrary() { dlclose(handle); }
};

struct Database {
  sqlite3* db = nullptr;
  Database(const std::string& path, int flags) {
    check(sqlite3_open_v2(path.c_str(), &db, flags, nullptr), db);
  }
  ~Database() { sqlite3_close(db); }
  void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
};

void BM_Read26Values(benchmark::State& state) {
  auto& engine = installation().engine();
  const auto rows = settings::EngineTransferRows(false);
  for (auto _ : state)
    for (const auto* row : rows)
      benchmark::DoNotOptimize(dbe::GetConfigParam(engine, std::string(row->address)));
}

void BM_Read26Floor(benchmark::State& state) {
  const std::string store = installation().store();
  for (auto _ : state)
    for (int i = 0; i < 26; ++i) {
      LoadedLibrary library;
      Database store_db(store, SQLITE_OPEN_READONLY);
      sqlite3_stmt* stmt = nullptr;
      check(sqlite3_prepare_v2(store_db.db, "SELECT name FROM sqlite_master LIMIT 1", -1, &stmt,
                               nullptr),
            store_db.db);
      check(sqlite3_step(stmt), store_db.db);
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
}

void BM_Write26Values(benchmark::State& state) {
  auto& engine = installation().engine();
  const auto rows = settings::EngineTransferRows(false);
  // Each pass writes other values than the last, so that every commit changes the store:
  // a value written over itself changes no page and costs no durable write.
  const std::string passValues[] = {"1", "2"};
  std::size_t pass = 0;
  for (auto _ : state) {
    const std::string& value = passValues[pass++ % 2];
    for (const auto* row : rows) dbe::SetConfigParam(engine, std::string(row->address), value);
  }
}

void BM_Write26Floor(benchmark::State& state) {
  const std::string path = installation().file("floor.db").string();
  {
    Database setup(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    setup.exec(
        "CREATE TABLE IF NOT EXISTS entry(id INTEGER PRIMARY KEY, value TEXT);"
        "INSERT OR REPLACE INTO entry VALUES(1, 'x');");
  }
  const char* const changes[] = {
      "BEGIN IMMEDIATE; UPDATE entry SET value = 'y' WHERE id = 1; COMMIT;",
      "BEGIN IMMEDIATE; UPDATE entry SET value = 'x' WHERE id = 1; COMMIT;"};
  std::size_t commit = 0;
  for (auto _ : state)
    for (int i = 0; i < 26; ++i) {
      LoadedLibrary library;
      Database db(path, SQLITE_OPEN_READWRITE);
      // The engine's durability: the journal's removal reaches the folder too.
      db.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;");
      db.exec(changes[commit++ % 2]);  // every commit changes the row, as above
    }
}

// One engine cycle, as the window makes one around every value: the library loaded and
// started, a cursor opened on the node and read, closed, the engine stopped and the library
// released.
void BM_EngineCycle(benchmark::State& state) {
  auto& engine = installation().engine();
  for (auto _ : state)
    benchmark::DoNotOptimize(dbe::GetConfigParam(engine, "\\SYSTEM\\INIT\\;MEMSIZE"));
}

// Its floor: a library of the engine library's size that does nothing, loaded and really
// released, and the store opened for one SELECT of one row and closed.
void BM_EngineCycleFloor(benchmark::State& state) {
  const std::string store = installation().store();
  for (auto _ : state) {
    void* handle = dlopen(EMPTY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    {
      Database store_db(store, SQLITE_OPEN_READONLY);
      sqlite3_stmt* stmt = nullptr;
      check(sqlite3_prepare_v2(store_db.db, "SELECT name FROM sqlite_master LIMIT 1", -1, &stmt,
                               nullptr),
            store_db.db);
      check(sqlite3_step(stmt), store_db.db);
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
    dlclose(handle);
  }
}

BENCHMARK(BM_EngineCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineCycleFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read26Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read26Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write26Values)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write26Floor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
