// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Authorization.h"

#include <unistd.h>

#include "ServiceProtocol.h"

namespace configservice {
namespace {

// polkit's flag that lets it ask the subject's agent for a password.
constexpr unsigned kAllowUserInteraction = 1;

// Every bus object of one polkit call, released on every way out.
struct PolkitCall {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message *reply = nullptr;
  ~PolkitCall() {
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
};

}  // namespace

bool mayChange(sd_bus_message *request, uid_t uid) {
  if (uid == 0 || uid == ::geteuid()) return true;
  const char *sender = sd_bus_message_get_sender(request);
  if (sender == nullptr) return false;
  const unsigned flags =
      sd_bus_message_get_allow_interactive_authorization(request) > 0 ? kAllowUserInteraction : 0;
  PolkitCall call;
  // The subject is the sender's bus connection, which polkit resolves to its process and
  // user itself, from what the kernel told the bus.
  const int rc = sd_bus_call_method(
      sd_bus_message_get_bus(request), "org.freedesktop.PolicyKit1",
      "/org/freedesktop/PolicyKit1/Authority", "org.freedesktop.PolicyKit1.Authority",
      "CheckAuthorization", &call.error, &call.reply, "(sa{sv})sa{ss}us", "system-bus-name", 1,
      "name", "s", sender, enginelib::service::kChangeAction, 0, flags, "");
  if (rc < 0) return false;
  int authorized = 0;
  int challenge = 0;
  if (sd_bus_message_enter_container(call.reply, 'r', "bba{ss}") < 0 ||
      sd_bus_message_read(call.reply, "bb", &authorized, &challenge) < 0)
    return false;
  return authorized != 0;
}

}  // namespace configservice
