// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ServiceClient.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include "ServiceProtocol.h"

namespace enginelib {
namespace {

// The bus library's functions this side uses, looked up when a request is made. The library
// stays loaded once loaded (it keeps per-thread state that must not lose its code).
struct BusLibrary {
  // Each pointer takes its exact type from the header's declaration, so a call through it is
  // checked by the compiler although the address is found only at run time.
  decltype(&sd_bus_open_system) openSystem = nullptr;
  decltype(&sd_bus_message_new_method_call) newMethodCall = nullptr;
  decltype(&sd_bus_message_set_allow_interactive_authorization) allowInteractive = nullptr;
  decltype(&sd_bus_message_open_container) openContainer = nullptr;
  decltype(&sd_bus_message_append) append = nullptr;
  decltype(&sd_bus_message_close_container) closeContainer = nullptr;
  decltype(&sd_bus_call) call = nullptr;
  decltype(&sd_bus_message_read) read = nullptr;
  decltype(&sd_bus_message_unref) unrefMessage = nullptr;
  decltype(&sd_bus_flush_close_unref) closeBus = nullptr;
  decltype(&sd_bus_error_free) freeError = nullptr;

  static const BusLibrary *load() {
    // Null when the library cannot be loaded, which the callers treat like a service that is not
    // there.
    void *library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return nullptr;
    static BusLibrary bus;
    const auto find = [library](auto &function, const char *name) {
      // `function` refers to one of the fields above, so the reference is stripped to get the
      // pointer type to cast to.
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      return function != nullptr;
    };
    // The search stops at the first function not found, and load then returns null, so no caller
    // sees a table with gaps.
    const bool complete =
        find(bus.openSystem, "sd_bus_open_system") &&
        find(bus.newMethodCall, "sd_bus_message_new_method_call") &&
        find(bus.allowInteractive, "sd_bus_message_set_allow_interactive_authorization") &&
        find(bus.openContainer, "sd_bus_message_open_container") &&
        find(bus.append, "sd_bus_message_append") &&
        find(bus.closeContainer, "sd_bus_message_close_container") &&
        find(bus.call, "sd_bus_call") && find(bus.read, "sd_bus_message_read") &&
        find(bus.unrefMessage, "sd_bus_message_unref") &&
        find(bus.closeBus, "sd_bus_flush_close_unref") && find(bus.freeError, "sd_bus_error_free");
    ::dlclose(library);  // kept loaded by RTLD_NODELETE
    return complete ? &bus : nullptr;
  }
};

// One method call to the service, every resource released on every way out.
class Request {
 public:
  // Failure is not thrown but shows as a null message(), which must be tested before anything is
  // appended.
  Request(const BusLibrary &bus, const char *method) : bus_(bus) {
    if (bus_.openSystem(&connection_) < 0) return;
    if (bus_.newMethodCall(connection_, &call_, service::kBusName, service::kObjectPath,
                           service::kInterface, method) < 0)
      call_ = nullptr;
    // The caller's polkit agent may ask for an administrator's password.
    if (call_ != nullptr) bus_.allowInteractive(call_, 1);
  }
  // The messages are released before the connection they belong to. Freeing the error is harmless
  // when none was set, as it starts as SD_BUS_ERROR_NULL.
  ~Request() {
    if (reply_ != nullptr) bus_.unrefMessage(reply_);
    if (call_ != nullptr) bus_.unrefMessage(call_);
    if (connection_ != nullptr) bus_.closeBus(connection_);
    bus_.freeError(&error_);
  }
  // A copy would release the same connection and messages a second time.
  Request(const Request &) = delete;
  Request &operator=(const Request &) = delete;

  sd_bus_message *message() const { return call_; }

  // Sends the call; false when no answer came from the service.
  bool send() {
    // Blocks until a reply comes or the wait runs out. sd_bus_call also returns a negative number
    // for an error reply, so that counts as no answer too.
    return call_ != nullptr &&
           bus_.call(connection_, call_, service::kAnswerWaitMicroseconds, &error_, &reply_) >= 0;
  }
  sd_bus_message *reply() const { return reply_; }

 private:
  const BusLibrary &bus_;
  sd_bus *connection_ = nullptr;
  sd_bus_message *call_ = nullptr;
  sd_bus_message *reply_ = nullptr;
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

bool appendChanges(const BusLibrary &bus, sd_bus_message *call, const ChangeRequest &changes) {
  // The element type is given on opening, so an empty list of changes still makes a valid, empty
  // array.
  if (bus.openContainer(call, 'a', service::kChangeSignature) < 0) return false;
  for (const auto &change : changes) {
    // The compiler does not check these arguments against the signature, so their order and widths
    // must match kChangeSignature; the cast fixes the id at 64 bits.
    if (bus.append(call, service::kChangeSignature, static_cast<int64_t>(change.entryId),
                   change.node.c_str(), change.entry.c_str(), change.expected.c_str(),
                   change.value.c_str()) < 0)
      return false;
  }
  return bus.closeContainer(call) >= 0;
}

// A service that keeps another store is no service for this one.
std::optional<ServiceAnswer> answerFor(ServiceAnswer answer) {
  // This status becomes the same empty result as a missing library or a failed call. Other
  // statuses, failures included, are passed on as the service's own answer.
  if (answer.status == DBIERR_SERVICE_UNREACHABLE) return std::nullopt;
  return answer;
}

}  // namespace

std::optional<ServiceAnswer> askServiceToApply(const std::string &storePath,
                                               const ChangeRequest &changes,
                                               const std::string &program) {
  const BusLibrary *bus = BusLibrary::load();
  if (bus == nullptr) return std::nullopt;
  Request request(*bus, service::kApply);
  // The arguments go in the order store path, changes, program, and the first failure ends the
  // chain, so only a complete message is sent.
  if (request.message() == nullptr || bus->append(request.message(), "s", storePath.c_str()) < 0 ||
      !appendChanges(*bus, request.message(), changes) ||
      bus->append(request.message(), "s", program.c_str()) < 0 || !request.send())
    return std::nullopt;
  uint16_t status = DBIERR_INTERNAL;
  int64_t session = 0;
  // A reply did come, so one that cannot be read as a 16-bit status and a 64-bit session is an
  // internal error, not the empty result that means no service.
  if (bus->read(request.reply(), "qx", &status, &session) < 0)
    return ServiceAnswer{DBIERR_INTERNAL};
  return answerFor({status, session});
}

std::optional<ServiceAnswer> askServiceToPublish(const std::string &storePath) {
  const BusLibrary *bus = BusLibrary::load();
  if (bus == nullptr) return std::nullopt;
  Request request(*bus, service::kPublish);
  if (request.message() == nullptr || bus->append(request.message(), "s", storePath.c_str()) < 0 ||
      !request.send())
    return std::nullopt;
  uint16_t status = DBIERR_INTERNAL;
  if (bus->read(request.reply(), "q", &status) < 0) return ServiceAnswer{DBIERR_INTERNAL};
  // The reply to this method holds a status alone, so the session is given as 0.
  return answerFor({status, 0});
}

}  // namespace enginelib
