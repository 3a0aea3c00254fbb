// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration service's object on the system bus: it applies each session's changes
// to the store as their sender's own, and makes the store and its copy on request.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace configservice {

class ConfigService {
 public:
  // The store and the history bound come from the machine registry at `registryPath`.
  explicit ConfigService(std::string registryPath);

  // Adds the service's object to `bus`; the returned slot removes it.
  sd_bus_slot *publishOn(sd_bus *bus);

 private:
  static int onApply(sd_bus_message *request, void *self, sd_bus_error *error);
  static int onPublish(sd_bus_message *request, void *self, sd_bus_error *error);

  std::string registryPath_;
};

}  // namespace configservice
