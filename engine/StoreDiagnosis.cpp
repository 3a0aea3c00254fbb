// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreDiagnosis.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Exceptions.h"
#include "InstallationRecord.h"
#include "InstallationRecordNames.h"
#include "PathAccess.h"
#include "Registry.h"

namespace dbe {
namespace {

// Explains store failures in words, for statuses that carry no cause of their own.
// StoreFailureCause first lets only store statuses through, then takes the store's path from the
// installation record, and a fault in that record becomes the answer. With a sound path, the
// status picks the helper that asks PathAccess why reading or writing fails. HistorySizeProblem
// works apart from this and checks one value of the same record.
std::string Reason(int systemError) { return std::strerror(systemError); }

// Needs a path with a slash, which ReadStoreRecord ensures by accepting only absolute ones.
// "/a/b.cfg" gives "/a"; "/b.cfg" has its slash at 0 and gives "/" instead of an empty string.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct StoreRecord {
  std::optional<std::string> path;  // the store's absolute path, when the record gives one
  std::string problem;              // else what is wrong with the record
};

StoreRecord ReadStoreRecord(const platform::Registry& registry) {
  std::string path;
  try {
    // ReadInstallationString returns an empty string both for a missing key and for a missing
    // value, so the key is tested here first to tell the two apart in the message.
    if (!registry.openKey(kInstallationRoot, kInstallationKey))
      return {{},
              std::string("the installation record has no key ") + kInstallationRoot + "\\" +
                  kInstallationKey};
    path = ReadInstallationString(registry, kConfigFileValue);
  } catch (const platform::RegistryFormatError& error) {
    return {{}, error.what()};
  } catch (const ERegistryException& error) {
    return {{}, error.message()};
  }
  if (path.empty()) return {{}, std::string("the installation record has no ") + kConfigFileValue};
  if (path.front() != '/')
    return {{}, std::string(kConfigFileValue) + " '" + path + "' is not an absolute path"};
  return {path, {}};
}

std::string UnreadableCause(const std::string& store, const platform::PathAccess& paths) {
  const int readFailure = paths.readFailure(store);
  // Only a missing file leads on to the question whether it could be made. A result of 0 means the
  // system sees no obstacle to reading now, so the store is named without a reason.
  if (readFailure != ENOENT)
    return readFailure == 0 ? "the store " + store : store + ": " + Reason(readFailure);
  const int makeFailure = paths.writeFailure(store);
  if (makeFailure == 0) return "the store " + store + " does not exist";
  return "the store " + store + " does not exist, and it cannot be made in " + FolderOf(store) +
         ": " + Reason(makeFailure);
}

// The polkit action that authorizes a change, and the group the package's rule lets change
// without a password.
constexpr const char* kChangeAction = "org.ravelstone.config.change";
constexpr const char* kChangersGroup = "ravelstone";

// Whether this user writes the store itself: only the owner of its folder may write there.
bool WritesItself(const std::string& store, const platform::PathAccess& paths) {
  return paths.writeFailure(FolderOf(store)) == 0;
}

std::string ReadOnlyCause(const std::string& store, const platform::PathAccess& paths) {
  // A user who cannot write the store's folder depends on the configuration service, so the
  // refusal is explained by polkit's rule and not by the file's own permissions. The rest of the
  // function is for users who can write the folder.
  if (!WritesItself(store, paths))
    return std::string(
               "the configuration service refused the change: not authorized by polkit "
               "for ") +
           kChangeAction + "; root and the members of the group '" + kChangersGroup +
           "' may change the configuration, other users with an administrator's password";
  const int writeFailure = paths.writeFailure(store);
  std::string cause =
      writeFailure == 0 ? "the store " + store : store + ": " + Reason(writeFailure);
  std::string group = paths.groupOf(store);
  // The store may yield no group, so its folder's is tried next; if both are empty, the sentence
  // speaks of "the store's group" without a name.
  if (group.empty()) group = paths.groupOf(FolderOf(store));
  cause += "; root and the members of ";
  cause += group.empty() ? "the store's group" : "the group '" + group + "' (the store's group)";
  return cause + " may change the configuration";
}

std::string UnreachableCause(const std::string& store) {
  return "no configuration service answers on the system bus for the store " + store +
         "; without it only root and the owner of " + FolderOf(store) + " may change it";
}

std::string TypeName(platform::RegType type) {
  switch (type) {
    case platform::RegType::String:
      return "a string";
    case platform::RegType::ExpandString:
      return "an expandable string";
    case platform::RegType::Binary:
      return "binary data";
    case platform::RegType::MultiString:
      return "a multi-string";
    default:
      return "a value of type " + std::to_string(static_cast<std::uint32_t>(type));
  }
}

}  // namespace

std::string HistorySizeProblem(const platform::Registry& registry) {
  const std::string consequence =
      "; the engine passes it over and keeps its default number of sessions";
  try {
    // Passed-over lines are searched before the key is opened, because such a line would otherwise
    // look like a missing value and be reported as no problem. The quotes around the name keep a
    // longer name that merely contains it from matching.
    for (const std::string& line : registry.passedOverLines())
      if (line.find(std::string("\"") + platform::kHistorySizeValue + "\"") != std::string::npos)
        return line + consequence;
    const std::unique_ptr<platform::RegistryKey> key =
        registry.openKey(kInstallationRoot, kInstallationKey);
    if (!key) return {};
    const std::optional<platform::RegValueInfo> info = key->valueInfo(platform::kHistorySizeValue);
    if (!info || info->type == platform::RegType::DWord) return {};
    return std::string(platform::kHistorySizeValue) + " in the installation record is " +
           TypeName(info->type) + ", not a dword" + consequence;
  } catch (const platform::RegistryFormatError&) {
    return {};
  }
}

std::string StoreFailureCause(DBIResult status, const platform::Registry& registry,
                              const platform::PathAccess& paths) {
  // Sorts out other statuses before the registry is read. A new store status must be added here
  // too, or it gets an empty cause whatever the second switch says.
  switch (status) {
    case DBIERR_STORE_NO_REGISTRY:
    case DBIERR_STORE_UNREADABLE:
    case DBIERR_STORE_DAMAGED:
    case DBIERR_STORE_READONLY:
    case DBIERR_STORE_BUSY:
    case DBIERR_STORE_IO:
    case DBIERR_SERVICE_UNREACHABLE:
      break;
    default:
      return {};
  }
  const StoreRecord record = ReadStoreRecord(registry);
  // A faulty record outranks the status: with no usable path, even DBIERR_STORE_BUSY is answered
  // with the record's problem.
  if (!record.path) return record.problem;
  const std::string& store = *record.path;
  switch (status) {
    case DBIERR_STORE_UNREADABLE:
      return UnreadableCause(store, paths);
    case DBIERR_STORE_READONLY:
      return ReadOnlyCause(store, paths);
    case DBIERR_SERVICE_UNREACHABLE:
      return UnreachableCause(store);
    case DBIERR_STORE_NO_REGISTRY:
      return {};  // the program's record is sound; the engine reads the one beside itself
    // Damaged, busy and input/output statuses arrive here and get the path alone, as no question
    // is put to PathAccess for them.
    default:
      return "the store " + store;
  }
}

}  // namespace dbe
