// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// ravelstone-store: the configuration service, the one writer of the engine's store. The
// bus starts it on demand; it serves requests one at a time and ends when it has been idle
// for a while, after giving up its name, so that the next request starts it again.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>

#include "ConfigService.h"
#include "ServiceProtocol.h"
#include "StoreLocation.h"

namespace {

constexpr std::uint64_t kIdleMicroseconds = 20ull * 1000 * 1000;

struct BusCloser {
  sd_bus *bus = nullptr;
  sd_bus_slot *slot = nullptr;
  ~BusCloser() {
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
  }
};

// Serves every request already queued; false on a failure of the connection.
bool serveQueued(sd_bus *bus) {
  for (;;) {
    const int rc = sd_bus_process(bus, nullptr);
    if (rc < 0) return false;
    if (rc == 0) return true;
  }
}

}  // namespace

int main(int argc, char **) {
  if (argc != 1) {
    std::fputs("ravelstone-store: takes no arguments; the system bus starts it\n", stderr);
    return 2;
  }
  configservice::ConfigService service(enginelib::machineRegistryPath());
  BusCloser connection;
  // The bus that started the service (the system bus in an install), as sd-bus finds it.
  if (sd_bus_open(&connection.bus) < 0) {
    std::fputs("ravelstone-store: cannot connect to the system bus\n", stderr);
    return 1;
  }
  connection.slot = service.publishOn(connection.bus);
  if (connection.slot == nullptr ||
      sd_bus_request_name(connection.bus, enginelib::service::kBusName, 0) < 0) {
    std::fputs("ravelstone-store: cannot take the service's name on the system bus\n", stderr);
    return 1;
  }
  for (;;) {
    if (!serveQueued(connection.bus)) return 1;
    const int rc = sd_bus_wait(connection.bus, kIdleMicroseconds);
    if (rc < 0) return 1;
    if (rc == 0) break;
  }
  // Idle: the name goes first, so that new requests start a new service; those that came
  // meanwhile are still served.
  sd_bus_release_name(connection.bus, enginelib::service::kBusName);
  return serveQueued(connection.bus) ? 0 : 1;
}
