// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Who may change the configuration: root and the service's own user always; anyone else
// as polkit decides for the change action (the package's rule lets the group ravelstone
// change without a password and asks other local users for an administrator's).
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

namespace configservice {

// Whether the sender of `request`, of user `uid`, may change the configuration. Asks polkit
// on the bus of `request`, letting it ask the sender's agent for a password when the
// request allows that. Any failure to get polkit's answer refuses.
bool mayChange(sd_bus_message *request, uid_t uid);

}  // namespace configservice
