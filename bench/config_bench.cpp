// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Reading and writing the 26 catalogue values through the engine link against the real
// engine library, installed into a temporary tree laid out like an installed prefix,
// beside the floors of the same work done by hand in the same run: the floor library
// loaded, the pages the engine library touches in a cycle touched in it, and released
// (floor_pages.h), and each value looked up in the published copy (floor_lookup.h), or
// changed as the engine's design changes it (floor_write.h: its journal mode and syncs,
// the history entry, the published copy), by its node path and entry name on a store of
// the engine's schema.
//
// RAVELSTONE_BENCH_ITERATIONS=N runs every benchmark N times exactly (the smoke run, and
// instruction counts: the work of each pass is in MeasuredPass, for callgrind's
// --toggle-collect).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineLink.h"
#include "LibraryLoader.h"
#include "PageChecksum.h"
#include "Registry.h"
#include "SettingsCatalogue.h"
#include "bcDBEinit.h"
#include "floor_lookup.h"
#include "floor_pages.h"
#include "floor_write.h"

namespace {

namespace fs = std::filesystem;

// One pass of a benchmark's work, the one function callgrind counts (bench/measure_all.sh).
template <typename Work>
[[gnu::noinline]] void MeasuredPass(Work&& work) {
  work();
}

// Where a store's extra entries lie: none, in a node of their own that no value of the
// program is in, or after the values of the node \SYSTEM\INIT\ that the program reads.
enum Filler { kNoFiller = 0, kOtherNode = 1, kReadNode = 2 };

// The engine library, a machine registry and a store of their own in a temporary tree.
class Installation {
 public:
  // `historyBound`: the machine registry's HISTORYSIZE, none when 0.
  Installation(long entries = 0, int where = kNoFiller, long historyBound = 0) {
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
    if (historyBound > 0) {
      char dword[24];
      std::snprintf(dword, sizeof dword, "%08lx", historyBound);
      std::ofstream(reg, std::ios::app) << "\"HISTORYSIZE\"=dword:" << dword << "\n";
    }
    // An installed machine.reg was written long before: let this one settle, so that the
    // program keeps its reading of it, as it does there.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    registry_ = platform::makeRegistryFile(reg.string());
    loader_ = platform::makeSystemLibraryLoader();
    link_ = std::make_unique<dbe::EngineLink>(*loader_, *registry_);
    dbe::GetConfigParam(*link_, "\\SYSTEM\\INIT\\;LANGDRIVER");  // creates the store
    if (entries > 0) addEntries(entries, where);
  }
  ~Installation() { fs::remove_all(dir_); }

  dbe::Engine& engine() { return *link_; }
  const std::string& store() const { return store_; }
  // The copy the engine's readers read.
  std::string publishedCopy() const { return (dir_ / "published" / "DBE32.CFG").string(); }
  const fs::path& library() const { return library_; }
  fs::path file(const char* name) const { return dir_ / name; }

  // `count` history entries of one change each, left by as many sessions of the engine.
  void addHistory(long count);

 private:
  // `count` value entries, added as an administrator would add them: after the others.
  void addEntries(long count, int where) const;

  fs::path dir_;
  fs::path library_;
  std::string store_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<platform::LibraryLoader> loader_;
  std::unique_ptr<dbe::EngineLink> link_;
};

Installation& installation(long entries = 0, int where = kNoFiller) {
  static std::map<std::pair<long, int>, std::unique_ptr<Installation>> installations;
  auto& made = installations[{entries, where}];
  if (!made) made = std::make_unique<Installation>(entries, where);
  return *made;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw std::runtime_error(db ? sqlite3_errmsg(db) : "sqlite failure");
}

// The pages the engine library touches in one cycle, recorded once.
const FloorTouches& engineTouches() {
  static const auto touches = [] {
    auto recorded = std::make_unique<FloorTouches>();
    if (!floor_record_engine_cycle(installation().library().c_str(), "\\SYSTEM\\INIT\\",
                                   recorded.get()))
      throw std::runtime_error("the engine library's pages could not be recorded");
    return recorded;
  }();
  return *touches;
}

// The floor of loading and releasing the engine library, as the link does around every
// value: the floor library loaded, the engine's pages touched in it, and really released.
class FloorLibrary {
 public:
  FloorLibrary() : handle_(dlopen(FLOOR_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_ || !floor_library_pages(handle_, &pages_))
      throw std::runtime_error("the floor library could not be loaded");
    floor_touch(&pages_, &engineTouches());
  }
  ~FloorLibrary() { dlclose(handle_); }
  FloorLibrary(const FloorLibrary&) = delete;
  FloorLibrary& operator=(const FloorLibrary&) = delete;

 private:
  void* handle_;
  LibraryPages pages_{};
};

// A catalogue value's node path and entry name.
struct ValuePath {
  std::string node;
  std::string entry;
};

std::vector<ValuePath> catalogueValuePaths() {
  std::vector<ValuePath> paths;
  for (const auto* row : settings::EngineTransferRows(false)) {
    const std::string address(row->address);
    const auto split = address.find(';');
    paths.push_back({address.substr(0, split), address.substr(split + 1)});
  }
  return paths;
}

// The least a reading needs of the store: opened, the value looked up by its path, closed.
void LookUp(const std::string& store, const ValuePath& path) {
  char value[DBI_CFG_VALUE_SIZE];
  if (!floor_look_up(store.c_str(), path.node.c_str(), path.entry.c_str(), value, sizeof value))
    throw std::runtime_error("the floor found no " + path.entry + " in " + store);
  benchmark::DoNotOptimize(value);
}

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
    MeasuredPass([&] {
      for (const auto* row : rows)
        benchmark::DoNotOptimize(dbe::GetConfigParam(engine, std::string(row->address)));
    });
}

void BM_Read26Floor(benchmark::State& state) {
  const std::string store = installation().publishedCopy();
  const std::vector<ValuePath> paths = catalogueValuePaths();
  engineTouches();  // recorded before the first pass
  for (auto _ : state)
    MeasuredPass([&] {
      for (const ValuePath& path : paths) {
        FloorLibrary library;
        LookUp(store, path);
      }
    });
}

// The window's "Set Config": every value written, one engine cycle each. Each pass writes
// other values than the last, so that every commit changes the store: a value written
// over itself changes no page and costs no durable write.
void Write26Values(benchmark::State& state, dbe::Engine& engine) {
  const auto rows = settings::EngineTransferRows(false);
  const std::string passValues[] = {"1", "2"};
  std::size_t pass = 0;
  for (auto _ : state) {
    const std::string& value = passValues[pass++ % 2];
    MeasuredPass([&] {
      for (const auto* row : rows) dbe::SetConfigParam(engine, std::string(row->address), value);
    });
  }
}

void BM_Write26Values(benchmark::State& state) { Write26Values(state, installation().engine()); }

// A copy of the engine's store for the write floors, beside it, so that they change no
// value the engine benchmarks read; its published copy is published/NAME, as the store's.
class FloorStore {
 public:
  explicit FloorStore(const char* name) : path_(installation().file(name).string()) {
    fs::copy_file(installation().store(), path_, fs::copy_options::overwrite_existing);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One write session on a floor store, as the engine's design makes one (floor_write.h):
// Change() replaces a value found by its path; Commit() records the history, commits and
// publishes the copy.
class FloorChange {
 public:
  explicit FloorChange(const std::string& path) {
    if (!floor_begin(&session_, path.c_str())) {
      floor_abandon(&session_);
      throw std::runtime_error("the floor could not begin a session on " + path);
    }
  }
  ~FloorChange() { floor_abandon(&session_); }
  FloorChange(const FloorChange&) = delete;
  FloorChange& operator=(const FloorChange&) = delete;

  void Change(const ValuePath& path, const std::string& value) {
    if (!floor_change(&session_, path.node.c_str(), path.entry.c_str(), value.c_str()))
      throw std::runtime_error("the floor changed no " + path.entry);
  }
  void Commit() {
    if (!floor_commit(&session_, kHistoryBound))
      throw std::runtime_error("the floor's commit failed");
  }

 private:
  static constexpr std::int64_t kHistoryBound = 1000;  // the engine's, with none set
  FloorSession session_{};
};

void BM_Write26Floor(benchmark::State& state) {
  const FloorStore store("floor.db");
  const std::vector<ValuePath> paths = catalogueValuePaths();
  const std::string passValues[] = {"1", "2"};  // every commit changes the value, as above
  std::size_t pass = 0;
  engineTouches();
  for (auto _ : state) {
    const std::string& value = passValues[pass++ % 2];
    MeasuredPass([&] {
      for (const ValuePath& path : paths) {
        FloorLibrary library;
        FloorChange change(store.path());
        change.Change(path, value);
        change.Commit();
      }
    });
  }
}

// Gives each page of a store edited through SQLite alone its checksum again, as the engine
// writes it; a store without room for checksums (an earlier engine's) stays as it is.
void stampChecksums(const std::string& store) {
  std::string bytes;
  {
    std::ifstream in(store, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (bytes.size() <= enginelib::kReserveByte || bytes[enginelib::kReserveByte] == 0) return;
  constexpr int kPageSize = 4096;
  enginelib::stampPages(bytes, kPageSize);
  std::ofstream(store, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  // The next start publishes the store as it is now.
  const auto slash = store.rfind('/');
  std::remove((store.substr(0, slash) + "/published/" + store.substr(slash + 1)).c_str());
}

void Installation::addEntries(long count, int where) const {
  Database db(store_, SQLITE_OPEN_READWRITE);
  db.exec("BEGIN");
  if (where == kOtherNode)
    db.exec(
        "INSERT INTO entries (parent, position, name, description, is_node, value)"
        " VALUES (NULL, 100000000, 'FILLER', 'Entries of another program', 1, '')");
  const char* parent = where == kOtherNode
                           ? "(SELECT id FROM entries WHERE name = 'FILLER' AND parent IS NULL)"
                           : "(SELECT id FROM entries WHERE name = 'INIT' AND parent ="
                             " (SELECT id FROM entries WHERE name = 'SYSTEM' AND parent IS NULL))";
  const std::string insert =
      std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
      std::to_string(count) +
      ") INSERT INTO entries (parent, position, name, description, is_node, value)"
      " SELECT " +
      parent + ", 100000000 + i, 'ENTRY' || i, 'An added entry', 0, 'value' || i FROM n";
  db.exec(insert.c_str());
  db.exec("COMMIT");
  stampChecksums(store_);
}

void Installation::addHistory(long count) {
  // One more than asked, in case the first stores the value the store already holds.
  for (long i = 0; i <= count; ++i)
    dbe::SetConfigParam(*link_, "\\SYSTEM\\INIT\\;MEMSIZE", i % 2 ? "24" : "16");
}

// One `set` on a store whose history keeps `range(0)` sessions and is full: each change
// adds an entry and drops the oldest, which should cost the same however many are kept.
void BM_SetValueWithHistory(benchmark::State& state) {
  static std::map<long, std::unique_ptr<Installation>> installations;
  const long kept = state.range(0);
  auto& made = installations[kept];
  if (!made) {
    made = std::make_unique<Installation>(0, kNoFiller, kept);
    made->addHistory(kept);
  }
  const std::string passValues[] = {"16", "24"};
  std::size_t pass = 0;
  for (auto _ : state)
    MeasuredPass([&] {
      dbe::SetConfigParam(made->engine(), "\\SYSTEM\\INIT\\;MEMSIZE", passValues[pass++ % 2]);
    });
}

// The peak memory of this process so far, in KiB.
long peakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The window's "Set Config" and one `set`, on stores with entries added (range(0)) in
// another node or in the node read (range(1)).
void BM_Write26ValuesIn(benchmark::State& state) {
  Write26Values(state, installation(state.range(0), static_cast<int>(state.range(1))).engine());
}

void BM_SetValueIn(benchmark::State& state) {
  auto& engine = installation(state.range(0), static_cast<int>(state.range(1))).engine();
  const std::string passValues[] = {"16", "24"};
  std::size_t pass = 0;
  for (auto _ : state)
    MeasuredPass(
        [&] { dbe::SetConfigParam(engine, "\\SYSTEM\\INIT\\;MEMSIZE", passValues[pass++ % 2]); });
}

// Reading every entry of \SYSTEM\INIT\ (with the added ones, when they are there), as
// `list` walks a node; the counter is how much the process's peak memory grew.
void BM_ListNodeIn(benchmark::State& state) {
  auto& engine = installation(state.range(0), static_cast<int>(state.range(1))).engine();
  const long before = peakMemoryKiB();
  for (auto _ : state)
    MeasuredPass([&] {
      if (engine.DbiInit(nullptr) != DBIERR_NONE) throw std::runtime_error("no engine");
      hDBICur cursor = nullptr;
      engine.DbiOpenCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, "\\SYSTEM\\INIT\\",
                                &cursor);
      CFGDesc record;
      long entries = 0;
      while (engine.DbiGetNextRecord(cursor, DBI_NO_LOCK, &record, nullptr) == DBIERR_NONE)
        ++entries;
      engine.DbiCloseCursor(&cursor);
      engine.DbiExit();
      benchmark::DoNotOptimize(entries);
    });
  state.counters["peak_growth_KiB"] = static_cast<double>(peakMemoryKiB() - before);
}

void FillerArguments(benchmark::internal::Benchmark* bench) {
  bench->Args({0, kNoFiller});
  for (long entries : {10000L, 100000L})
    for (int where : {kOtherNode, kReadNode}) bench->Args({entries, where});
  bench->ArgNames({"entries", "where"})->Unit(benchmark::kMillisecond);
}

// An import: 26 values stored in one session held around them, as the command line
// holds it, against one durable commit of 26 rows with the engine library loaded once.
void BM_Session26Values(benchmark::State& state) {
  auto& engine = installation().engine();
  const auto rows = settings::EngineTransferRows(false);
  const std::string passValues[] = {"3", "4"};
  std::size_t pass = 0;
  for (auto _ : state)
    MeasuredPass([&] {
      if (engine.DbiInit(nullptr) != DBIERR_NONE) throw std::runtime_error("no engine");
      const std::string& value = passValues[pass++ % 2];
      for (const auto* row : rows) dbe::SetConfigParam(engine, std::string(row->address), value);
      if (engine.DbiExit() != DBIERR_NONE) throw std::runtime_error("session not stored");
    });
}

void BM_Session26Floor(benchmark::State& state) {
  const FloorStore store("session-floor.db");
  const std::vector<ValuePath> paths = catalogueValuePaths();
  const std::string passValues[] = {"3", "4"};
  std::size_t pass = 0;
  engineTouches();
  for (auto _ : state)
    MeasuredPass([&] {
      const std::string& value = passValues[pass++ % 2];
      FloorLibrary library;
      FloorChange change(store.path());
      for (const ValuePath& path : paths) change.Change(path, value);
      change.Commit();
    });
}

// One engine cycle, as the window makes one around every value: the library loaded and
// started, a cursor opened on the node and read, closed, the engine stopped and the library
// released.
void BM_EngineCycle(benchmark::State& state) {
  auto& engine = installation().engine();
  for (auto _ : state)
    MeasuredPass(
        [&] { benchmark::DoNotOptimize(dbe::GetConfigParam(engine, "\\SYSTEM\\INIT\\;MEMSIZE")); });
}

// Its floor: the floor library loaded, the engine's pages touched in it, and really
// released, and the published copy opened for the value's look-up by its path and closed.
void BM_EngineCycleFloor(benchmark::State& state) {
  const std::string store = installation().publishedCopy();
  const ValuePath memsize{"\\SYSTEM\\INIT\\", "MEMSIZE"};
  engineTouches();
  for (auto _ : state)
    MeasuredPass([&] {
      FloorLibrary library;
      LookUp(store, memsize);
    });
}

// A fixed number of passes when RAVELSTONE_BENCH_ITERATIONS says so.
void Passes(benchmark::internal::Benchmark* bench) {
  if (const char* passes = std::getenv("RAVELSTONE_BENCH_ITERATIONS"))
    bench->Iterations(std::atol(passes));
}

BENCHMARK(BM_EngineCycle)->Unit(benchmark::kMicrosecond)->Apply(Passes);
BENCHMARK(BM_EngineCycleFloor)->Unit(benchmark::kMicrosecond)->Apply(Passes);
BENCHMARK(BM_Read26Values)->Unit(benchmark::kMillisecond)->Apply(Passes);
BENCHMARK(BM_Read26Floor)->Unit(benchmark::kMillisecond)->Apply(Passes);
BENCHMARK(BM_Write26Values)->Unit(benchmark::kMillisecond)->Apply(Passes);
BENCHMARK(BM_Write26Floor)->Unit(benchmark::kMillisecond)->Apply(Passes);
BENCHMARK(BM_Session26Values)->Unit(benchmark::kMillisecond)->Apply(Passes);
BENCHMARK(BM_Session26Floor)->Unit(benchmark::kMillisecond)->Apply(Passes);
BENCHMARK(BM_SetValueIn)->Apply(FillerArguments)->Apply(Passes);
BENCHMARK(BM_Write26ValuesIn)->Apply(FillerArguments)->Apply(Passes);
BENCHMARK(BM_ListNodeIn)->Apply(FillerArguments)->Apply(Passes);
BENCHMARK(BM_SetValueWithHistory)
    ->Arg(1)
    ->Arg(1000)
    ->ArgName("kept")
    ->Unit(benchmark::kMillisecond)
    ->Apply(Passes);

}  // namespace

BENCHMARK_MAIN();
