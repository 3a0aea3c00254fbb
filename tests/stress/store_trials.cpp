// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Trials of the engine library's store, run against an installed copy of the library:
//   store_trials <installed DBE32.DLL> <work folder> fair|kill|create|sessions <seconds>
//                [longest wait in ms]
// fair    four processes replace values continuously, a whole engine session per value;
//         every write must get through within the longest wait (default 1000 ms), and
//         each writer's last value must stay.
// kill    a writer is killed at a random moment, again and again; the store must stay
//         whole, each value old or new.
// create  a first start is killed at a random moment while it makes the store; nothing
//         but a whole store may be left.
// sessions two processes each change every value of a node in one session, at once,
//         and either may be killed part-way; after each round the node holds one
//         session's values whole, or the values before the round.
// Prints one line of figures; exits 1 when anything did not hold.
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dbe32.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char *kNode = "\\SYSTEM\\INIT\\";
constexpr int kWriters = 4;

struct Engine {
  DbiInitFn_t init;
  DbiExit_t exit;
  DbiOpenCfgInfoList_t open;
  DbiGetNextRecord_t next;
  DbiModifyRecord_t modify;
  DbiCloseCursor_t close;
};

Engine load(const std::string &library) {
  void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    ::_exit(2);
  }
  auto find = [handle](const char *name) { return ::dlsym(handle, name); };
  return Engine{reinterpret_cast<DbiInitFn_t>(find("DbiInitFn")),
                reinterpret_cast<DbiExit_t>(find("DbiExit")),
                reinterpret_cast<DbiOpenCfgInfoList_t>(find("DbiOpenCfgInfoList")),
                reinterpret_cast<DbiGetNextRecord_t>(find("DbiGetNextRecord")),
                reinterpret_cast<DbiModifyRecord_t>(find("DbiModifyRecord")),
                reinterpret_cast<DbiCloseCursor_t>(find("DbiCloseCursor"))};
}

// One whole session, as the program runs one for each value: start, find the entry,
// replace its value, stop.
DBIResult writeValue(const Engine &engine, const std::string &name, const std::string &value) {
  if (DBIResult status = engine.init(DBI_INTERFACE_VERSION, nullptr)) return status;
  hDBICur cursor = nullptr;
  DBIResult status = engine.open(nullptr, DBI_OPEN_READWRITE, DBI_CFG_PERSISTENT, kNode, &cursor);
  CFGDesc record;
  while (status == DBIERR_NONE &&
         (status = engine.next(cursor, DBI_NO_LOCK, &record, nullptr)) == DBIERR_NONE) {
    if (name != record.szNodeName) continue;
    std::snprintf(record.szValue, sizeof record.szValue, "%s", value.c_str());
    status = engine.modify(cursor, &record, 0);
    break;
  }
  if (cursor != nullptr) engine.close(&cursor);
  engine.exit();
  return status;
}

// The value entries of the node, name and value, read without the engine.
std::vector<std::pair<std::string, std::string>> readValues(const fs::path &store) {
  std::vector<std::pair<std::string, std::string>> values;
  sqlite3 *db = nullptr;
  sqlite3_stmt *select = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_busy_timeout(db, 5000) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "SELECT e.name, e.value FROM entries e JOIN entries n ON e.parent = n.id"
                         " WHERE n.name = 'INIT' AND e.is_node = 0 AND n.parent ="
                         " (SELECT id FROM entries WHERE name = 'SYSTEM' AND parent IS NULL)"
                         " ORDER BY e.position",
                         -1, &select, nullptr) == SQLITE_OK) {
    while (sqlite3_step(select) == SQLITE_ROW)
      values.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)),
                          reinterpret_cast<const char *>(sqlite3_column_text(select, 1)));
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return values;
}

// Opening the store rolls back a journal of its own, as the engine would.
bool isWhole(const fs::path &store) {
  sqlite3 *db = nullptr;
  sqlite3_stmt *check = nullptr;
  bool whole =
      sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_busy_timeout(db, 5000) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW &&
      std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
  sqlite3_finalize(check);
  sqlite3_close(db);
  return whole;
}

// Counters shared with the children, which may be killed before they could report.
struct Figures {
  std::atomic<long> writes{0};
  std::atomic<long> failures{0};
  std::atomic<long> lost{0};
  std::atomic<long> longestWaitMs{0};
};

Figures *sharedFigures() {
  void *memory =
      ::mmap(nullptr, sizeof(Figures), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) ::_exit(2);
  return new (memory) Figures;
}

template <typename Body>
pid_t spawn(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

int reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

struct Trial {
  std::string library;
  fs::path folder;
  fs::path store;
  double seconds;
  long longestWaitMs = 1000;
  Figures *figures = sharedFigures();

  // Values the writer `index` replaces, in order, until `until`; true when its last one
  // stays.
  int writeUntil(int index, Clock::time_point until, bool reportLost) const {
    const Engine engine = load(library);
    const auto entries = readValues(store);
    if (entries.empty()) {
      ++figures->failures;
      std::fprintf(stderr, "writer %d: the store could not be read\n", index);
      return 1;
    }
    const std::string name = entries.at(static_cast<std::size_t>(index) % entries.size()).first;
    std::string last;
    for (long n = 0; Clock::now() < until; ++n) {
      const std::string value = "w" + std::to_string(index) + "-" + std::to_string(n);
      const auto start = Clock::now();
      const DBIResult status = writeValue(engine, name, value);
      const long waited = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      long longest = figures->longestWaitMs.load();
      while (waited > longest && !figures->longestWaitMs.compare_exchange_weak(longest, waited)) {
      }
      if (status == DBIERR_NONE) {
        last = value;
        ++figures->writes;
      } else {
        ++figures->failures;
        std::fprintf(stderr, "writer %d: status 0x%04X after %ld ms\n", index, status, waited);
      }
    }
    if (reportLost && !last.empty()) {
      for (const auto &[entry, value] : readValues(store))
        if (entry == name && value != last) ++figures->lost;
    }
    return 0;
  }

  bool startAndStop() const {
    const pid_t starter = spawn([this] {
      const Engine engine = load(library);
      if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
      return engine.exit() == DBIERR_NONE ? 0 : 1;
    });
    return reap(starter) == 0;
  }

  int fair() const {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i)
      writers.push_back(spawn([&, i] { return writeUntil(i, until, true); }));
    for (pid_t writer : writers) reap(writer);
    const bool whole = isWhole(store);
    std::printf(
        "fair: writers %d, writes %ld, failures %ld, lost updates %ld, longest write %ld ms,"
        " damaged stores %d\n",
        kWriters, figures->writes.load(), figures->failures.load(), figures->lost.load(),
        figures->longestWaitMs.load(), whole ? 0 : 1);
    const bool bounded = figures->longestWaitMs <= longestWaitMs;
    if (!bounded) std::fprintf(stderr, "fair: a write waited over %ld ms\n", longestWaitMs);
    return figures->failures == 0 && figures->lost == 0 && whole && bounded ? 0 : 1;
  }

  // One session that sets every value of the node to `prefix`<n>, each value through a
  // start and stop of its own inside it, as a command line's import does. A session that
  // read values the other one changed before its end is refused whole (kRefused).
  static constexpr int kRefused = 4;
  int changeAll(const std::string &prefix) const {
    const Engine engine = load(library);
    const auto entries = readValues(store);
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (writeValue(engine, entries[i].first, prefix + std::to_string(i)) != DBIERR_NONE) return 2;
    const DBIResult end = engine.exit();
    if (end == DBIERR_STORE_CHANGED) return kRefused;
    return end == DBIERR_NONE ? 0 : 3;
  }

  // Whether every value is `prefix`<its place>.
  static bool allFrom(const std::vector<std::pair<std::string, std::string>> &values,
                      const std::string &prefix) {
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i].second != prefix + std::to_string(i)) return false;
    return true;
  }

  int sessions() const {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(0, 40);
    std::uniform_int_distribution<int> victim(0, 3);  // the first, the second, or none
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    long rounds = 0, kills = 0, failures = 0, refused = 0, mixed = 0, whole = 0, kept = 0;
    while (Clock::now() < until) {
      const auto before = readValues(store);
      const std::string a = "a" + std::to_string(rounds) + "-";
      const std::string b = "b" + std::to_string(rounds) + "-";
      const pid_t first = spawn([&] { return changeAll(a); });
      const pid_t second = spawn([&] { return changeAll(b); });
      const int chosen = victim(random);
      if (chosen < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(chosen == 0 ? first : second, SIGKILL);
        ++kills;
      }
      for (pid_t writer : {first, second}) {
        const int status = reap(writer);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kRefused) {
          ++refused;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
          ++failures;
          std::fprintf(stderr, "sessions: a session failed (%d)\n", WEXITSTATUS(status));
        }
      }
      ++rounds;
      const auto after = readValues(store);
      if (allFrom(after, a) || allFrom(after, b)) {
        ++whole;
      } else if (after == before) {
        ++kept;
      } else {
        ++mixed;
      }
    }
    const bool sound = isWhole(store);
    std::printf(
        "sessions: rounds %ld, kills %ld, failures %ld, refused as changed since read %ld,"
        " one session whole %ld, store as before %ld, mixed %ld, damaged stores %d\n",
        rounds, kills, failures, refused, whole, kept, mixed, sound ? 0 : 1);
    return failures == 0 && mixed == 0 && sound ? 0 : 1;
  }

  int kill() const {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(5, 150);
    const auto defaults = readValues(store);
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    long kills = 0;
    long damaged = 0;
    long torn = 0;
    while (Clock::now() < until) {
      const pid_t writer = spawn(
          [&] { return writeUntil(static_cast<int>(kills), Clock::time_point::max(), false); });
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
      ::kill(writer, SIGKILL);
      reap(writer);
      ++kills;
      if (!isWhole(store)) {
        ++damaged;
        break;  // every later trial would find the same damage
      }
      const auto after = readValues(store);
      for (std::size_t i = 0; i < after.size(); ++i) {
        const auto &value = after[i].second;
        if (i >= defaults.size() || (value != defaults[i].second && value.rfind('w', 0) != 0))
          ++torn;
      }
      if (after.size() != defaults.size()) ++torn;
    }
    std::printf("kill: kills %ld, writes %ld, failures %ld, damaged stores %ld, torn values %ld\n",
                kills, figures->writes.load(), figures->failures.load(), damaged, torn);
    return figures->failures == 0 && damaged == 0 && torn == 0 ? 0 : 1;
  }

  int create() const {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 80000);
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    long kills = 0;
    long stores = 0;
    long leftovers = 0;
    long damaged = 0;
    while (Clock::now() < until) {
      fs::remove(store);
      const pid_t starter = spawn([&] {
        const Engine engine = load(library);
        return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_NONE ? 0 : 1;
      });
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
      ::kill(starter, SIGKILL);
      reap(starter);
      ++kills;
      // The writers' lock, the store's emptied journal and the folder of its published copy
      // stay beside it for good.
      for (const auto &item : fs::directory_iterator(folder))
        if (item.path() != store && item.path().string() != store.string() + "-lock" &&
            !(item.path().string() == store.string() + "-journal" && fs::file_size(item) == 0) &&
            item.path().filename() != "published") {
          ++leftovers;
          fs::remove(item.path());
        }
      if (fs::exists(store)) {
        ++stores;
        if (!isWhole(store) || readValues(store).empty()) ++damaged;
      }
    }
    std::printf("create: kills %ld, stores made %ld, files left behind %ld, damaged stores %ld\n",
                kills, stores, leftovers, damaged);
    return leftovers == 0 && damaged == 0 ? 0 : 1;
  }
};

void writeRegistry(const std::string &library, const fs::path &store) {
  const fs::path registry = fs::path(library).parent_path() / RAVELSTONE_REGISTRY_FROM_ENGINE;
  fs::create_directories(registry.parent_path());
  std::ofstream(registry) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
                          << "\"CONFIGFILE01\"=\"" << store.string() << "\"\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: %s <DBE32.DLL> <work folder> fair|kill|create|sessions <seconds>"
                 " [longest wait in ms]\n",
                 argv[0]);
    return 2;
  }
  Trial trial;
  trial.library = fs::absolute(argv[1]).string();
  trial.folder = fs::absolute(argv[2]) / "store";
  trial.store = trial.folder / "DBE32.CFG";
  trial.seconds = std::stod(argv[4]);
  if (argc == 6) trial.longestWaitMs = std::stol(argv[5]);
  fs::remove_all(trial.folder);
  fs::create_directories(trial.folder);
  writeRegistry(trial.library, trial.store);
  // The store is made once by a first start, in a process of its own.
  if (!trial.startAndStop()) {
    std::fprintf(stderr, "the engine did not start on %s\n", trial.store.c_str());
    return 1;
  }
  std::fflush(stdout);
  const std::string mode = argv[3];
  int result = 2;
  if (mode == "fair") result = trial.fair();
  if (mode == "kill") result = trial.kill();
  if (mode == "create") result = trial.create();
  if (mode == "sessions") result = trial.sessions();
  if (result == 2) std::fprintf(stderr, "unknown trial %s\n", mode.c_str());
  // A last whole session: the store still opens after every trial.
  if (result != 2 && !trial.startAndStop()) result = 1;
  return result;
}
