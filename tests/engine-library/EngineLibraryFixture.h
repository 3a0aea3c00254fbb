// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A scratch installation for the engine stand-in: a copy of the library in a tree laid out
// like an installed prefix, the machine registry where that copy looks for it, whose
// CONFIGFILE01 names a store in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineLibrary.h"

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The names in a store's folder, sorted, leaving out the writers' lock files, which stay
// for good beside their stores.
std::vector<std::string> storeFolderFiles(const std::filesystem::path &folder);

std::string readBytes(const std::filesystem::path &file);

// The page size of the stores the engine makes.
constexpr int kPageSize = 4096;

// Runs `sql` on the store through SQLite alone, then gives each page its number and checksum
// again, as the engine would have written it, and unpublishes it.
void editStore(const std::filesystem::path &store, const char *sql);

// Removes the store's published copy, so that the next start publishes the store as it is
// now (the test's process owns the store's folder, and so writes it itself).
void unpublish(const std::filesystem::path &store);

// Replaces the store by the one an earlier engine kept: the same entries, without page
// checksums and without the second index.
void makeEarlierStore(const std::filesystem::path &store);
// Gives that store the page checksums the engine kept before: the checksum of each page's
// bytes, without the page's number, in eight reserved bytes.
void makeEarlierCheckedStore(const std::filesystem::path &store);
void writeBytes(const std::filesystem::path &file, const std::string &bytes);

// A record's name and value as the callers read them.
struct Entry {
  std::string name;
  std::string value;
  bool isNode = false;
  bool operator==(const Entry &) const = default;
};

class EngineLibraryTest : public ::testing::Test {
 protected:
  EngineLibraryTest();
  ~EngineLibraryTest() override;

  // Points the registry's CONFIGFILE01 at `store` (REG_SZ, or REG_EXPAND_SZ text).
  void writeRegistry(const std::string &store, bool expandable = false);

  // Each of these starts and stops the engine around its work, as the callers do.
  std::vector<Entry> list(const char *node);
  std::string get(const char *node, const std::string &name);
  DBIResult set(const char *node, const std::string &name, const std::string &value);

  // The full record of the entry `name` of `node`, fetched on an open read-write cursor
  // that the caller then owns.
  DBIResult openAt(const char *node, const std::string &name, hDBICur &cursor, CFGDesc &record);

  // Starts the engine in a child process, as a first start that makes the store, and
  // kills it `delay` after it began; returns how the child ended (ChildProcess::wait).
  int startKilledAfter(std::chrono::microseconds delay);

  // Declared in the order they are made: the library is loaded from its installed copy.
  ScratchFolder scratch;
  std::filesystem::path registryFile;
  std::filesystem::path storeFolder;
  std::filesystem::path storeFile;
  std::filesystem::path engineFile;  // the installed copy of the engine library
  EngineLibrary engine;
};
