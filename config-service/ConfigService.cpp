// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ConfigService.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "Authorization.h"
#include "ChangeHistory.h"
#include "ChangeRequest.h"
#include "EngineFailure.h"
#include "ServiceProtocol.h"
#include "StoreLocation.h"
#include "StoreWriter.h"
#include "dbe32.h"

namespace configservice {
namespace {

using enginelib::ChangeRequest;
using enginelib::EngineFailure;

// The most changes one request may carry: far more than the configuration holds values.
constexpr std::size_t kMostChanges = 4096;
// The longest program name recorded.
constexpr std::size_t kLongestProgram = 255;

// Whether `text` fits a record field of `size` bytes with its NUL.
bool fits(const char *text, std::size_t size) { return std::string_view(text).size() < size; }

// The request's changes; nothing when one does not fit what the engine's records can hold.
std::optional<ChangeRequest> readChanges(sd_bus_message *request) {
  ChangeRequest changes;
  // The same signature names the array's element here and each read below, so what is entered and
  // what is read cannot disagree.
  if (sd_bus_message_enter_container(request, 'a', enginelib::service::kChangeSignature) < 0)
    return std::nullopt;
  for (;;) {
    int64_t id = 0;
    const char *node = nullptr;
    const char *entry = nullptr;
    const char *expected = nullptr;
    const char *value = nullptr;
    // The read gives a positive number for an element, 0 at the end of the array and a negative
    // number for malformed data, so only 0 ends the loop with a usable list.
    const int rc = sd_bus_message_read(request, enginelib::service::kChangeSignature, &id, &node,
                                       &entry, &expected, &value);
    if (rc < 0) return std::nullopt;
    if (rc == 0) break;
    // The count is tested before the push: 4096 changes pass, and a 4097th refuses the whole
    // request instead of cutting it short. An empty array is accepted as an empty list.
    if (changes.size() == kMostChanges || !fits(node, DBI_MAX_PATH_SIZE) ||
        !fits(entry, DBI_CFG_NAME_SIZE) || !fits(expected, DBI_CFG_VALUE_SIZE) ||
        !fits(value, DBI_CFG_VALUE_SIZE))
      return std::nullopt;
    changes.push_back({id, node, entry, expected, value});
  }
  // Leaving the array puts the read position on the program name, which onApply reads next from
  // the same message.
  if (sd_bus_message_exit_container(request) < 0) return std::nullopt;
  return changes;
}

// The sender's user and process, as the kernel told the bus when it connected.
bool senderOf(sd_bus_message *request, uid_t &uid, pid_t &pid) {
  sd_bus_creds *creds = nullptr;
  if (sd_bus_query_sender_creds(request, SD_BUS_CREDS_EUID | SD_BUS_CREDS_UID | SD_BUS_CREDS_PID,
                                &creds) < 0)
    return false;
  // The effective user is preferred and the real one is only a fallback, but the process id is
  // required. The getters copy plain numbers out, so the credentials can be released straight
  // after.
  const bool known =
      (sd_bus_creds_get_euid(creds, &uid) >= 0 || sd_bus_creds_get_uid(creds, &uid) >= 0) &&
      sd_bus_creds_get_pid(creds, &pid) >= 0;
  sd_bus_creds_unref(creds);
  return known;
}

// The store this service keeps, when `asked` names it; throws EngineFailure otherwise
// (DBIERR_SERVICE_UNREACHABLE for another store, which only its own tree's users write).
std::string ownStore(const std::string &registryPath, const char *asked) {
  std::string store = enginelib::storePathFromRegistry(registryPath);
  // The null test has to come first, since comparing a std::string with a null pointer is
  // undefined.
  if (asked == nullptr || store != asked) throw EngineFailure(DBIERR_SERVICE_UNREACHABLE);
  return store;
}

// Refusals travel as ordinary replies with a status and session 0, not as bus errors. The session
// is an int64_t because the x in this variadic call reads 64 bits, which a plain int argument
// would not supply.
int answer(sd_bus_message *request, DBIResult status, int64_t session = 0) {
  return sd_bus_reply_method_return(request, "qx", status, session);
}

}  // namespace

ConfigService::ConfigService(std::string registryPath) : registryPath_(std::move(registryPath)) {}

// Reads the arguments in the order they were sent, then checks the store and last the sender. As
// mayChange may lead to a password prompt, a malformed request or one for another store is
// answered before anyone is asked.
int ConfigService::onApply(sd_bus_message *request, void *self, sd_bus_error *) {
  const auto &service = *static_cast<ConfigService *>(self);
  const char *asked = nullptr;
  if (sd_bus_message_read(request, "s", &asked) < 0) return answer(request, DBIERR_INVALID_PARAM);
  const auto changes = readChanges(request);
  const char *program = nullptr;
  if (!changes || sd_bus_message_read(request, "s", &program) < 0 ||
      !fits(program, kLongestProgram + 1))
    return answer(request, DBIERR_INVALID_PARAM);
  std::string store;
  // ownStore reports by throwing; statusOf hands that back as a status to send, and anything but
  // zero ends the request here.
  if (const DBIResult status = enginelib::statusOf([&] {
        store = ownStore(service.registryPath_, asked);
        return DBIResult{DBIERR_NONE};
      }))
    return answer(request, status);
  uid_t uid = 0;
  pid_t pid = 0;
  // senderOf must run first, as it fills the uid that mayChange judges. A sender that cannot be
  // identified gets the same answer as one that is refused.
  if (!senderOf(request, uid, pid) || !mayChange(request, uid))
    return answer(request, DBIERR_STORE_READONLY);
  int64_t session = 0;
  const DBIResult status = enginelib::statusOf([&] {
    enginelib::StoreWriter writer(store);
    // The recorded user and process come from the bus; only the program name is the sender's own
    // word. If anything here throws, session is still 0 in the reply.
    session = writer.apply(*changes, enginelib::authorNow(uid, pid, program),
                           enginelib::historyBound(service.registryPath_));
    return DBIResult{DBIERR_NONE};
  });
  return answer(request, status, session);
}

int ConfigService::onPublish(sd_bus_message *request, void *self, sd_bus_error *) {
  const auto &service = *static_cast<ConfigService *>(self);
  const char *asked = nullptr;
  if (sd_bus_message_read(request, "s", &asked) < 0)
    return sd_bus_reply_method_return(request, "q", DBIResult{DBIERR_INVALID_PARAM});
  const DBIResult status = enginelib::statusOf([&] {
    // No method is called on the writer: constructing and destroying it is all the work this
    // request does.
    const enginelib::StoreWriter writer(ownStore(service.registryPath_, asked));
    return DBIResult{DBIERR_NONE};
  });
  return sd_bus_reply_method_return(request, "q", status);
}

sd_bus_slot *ConfigService::publishOn(sd_bus *bus) {
  // sd-bus keeps pointers to this table and to the service instead of copying them, so the table
  // is static and the service must outlive the slot. The unprivileged flag lets ordinary users
  // call the methods, which sd-bus would otherwise refuse by itself.
  static sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD(enginelib::service::kApply, enginelib::service::kApplySignature, "qx",
                    &ConfigService::onApply, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD(enginelib::service::kPublish, "s", "q", &ConfigService::onPublish,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  sd_bus_slot *slot = nullptr;
  if (sd_bus_add_object_vtable(bus, &slot, enginelib::service::kObjectPath,
                               enginelib::service::kInterface, vtable, this) < 0)
    return nullptr;
  return slot;
}

}  // namespace configservice
