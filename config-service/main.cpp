// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// ravelstone-store: the configuration service, the one writer of the engine's store. The
// bus starts it on demand; it serves requests one at a time and ends when it has been idle
// for a while, after giving up its name, so that the next request starts it again.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ConfigService.h"
#include "ServiceProtocol.h"
#include "StoreLocation.h"

namespace {

constexpr std::uint64_t kIdleMicroseconds = 20ull * 1000 * 1000;

// The bus that started this service: the system bus in an install, the bus that
// activated it wherever it says so.
int connect(sd_bus **bus) {
  const char *starter = std::getenv("DBUS_STARTER_ADDRESS");
  if (starter == nullptr) return sd_bus_open_system(bus);
  int rc = sd_bus_new(bus);
  if (rc < 0) return rc;
  if ((rc = sd_bus_set_address(*bus, starter)) < 0 || (rc = sd_bus_set_bus_client(*bus, 1)) < 0 ||
      (rc = sd_bus_start(*bus)) < 0) {
    *bus = sd_bus_unref(*bus);
    return rc;
  }
  return 0;
}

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
  if (connect(&connection.bus) < 0) {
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
