// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration access driven through the real engine link and the engine library
// installed into a scratch tree, with any address and value. The oracle looks from
// outside, through the public entry points only: every call gives a value or one of the
// program's own messages, the two operations agree on an address, overlong texts are
// always refused, a value written reads back, a failed write changes nothing, and nothing
// of the engine is held once a call is over. At start, a literal table of addresses checks
// how an address is split.
//
// Input: address NUL value.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "EngineLink.h"
#include "Exceptions.h"
#include "FuzzSupport.h"
#include "LibraryLoader.h"
#include "Registry.h"
#include "bcDBEinit.h"

#ifndef RAVELSTONE_FUZZ_ENGINE_FILE
#error "RAVELSTONE_FUZZ_ENGINE_FILE must name the engine library built for this target"
#endif

using fuzzsupport::broken;
using fuzzsupport::require;

namespace {

constexpr std::string_view kGetMissingSemicolon =
    "Invalid parameter passed tofunction.  There must be a semi-colon delimited sting passed";
constexpr std::string_view kSetMissingSemicolon =
    "Invalid parameter passed to function.  There must be a semi-colon delimited sting passed";
constexpr std::string_view kEngineErrorPrefix =
    "An error occurred while attempting to initialize the Database Engine (error $";

// A registry text's quoted string: backslashes and quotes escaped.
std::string registryString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The machine registry of this run, in the scratch tree laid out as an installed prefix:
// the engine library's folder and a store of its own, created with the default
// configuration at the first start.
std::string writeMachineRegistry(const std::string& engineFolder) {
  const std::string folder = fuzzsupport::scratchFolder();
  const std::filesystem::path path =
      std::filesystem::path(folder) / RAVELSTONE_REGISTRY_DIR / "machine.reg";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\r\n"
      << "\"DLLPATH\"=" << registryString(engineFolder + "/") << "\r\n"
      << "\"CONFIGFILE01\"=" << registryString(folder + "/config.sqlite") << "\r\n";
  require(static_cast<bool>(out.flush()), "the machine registry can be written", path.string());
  return path.string();
}

// Installs the engine library built for this target into the scratch tree; its path.
std::string installEngineLibrary() {
  const std::filesystem::path folder =
      std::filesystem::path(fuzzsupport::scratchFolder()) / RAVELSTONE_ENGINE_DIR;
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "DBE32.DLL";
  std::filesystem::copy_file(RAVELSTONE_FUZZ_ENGINE_FILE, copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

struct Rig {
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::LibraryLoader> loader;
  std::unique_ptr<dbe::EngineLink> link;
};

Rig& rig() {
  static Rig* const instance = [] {
    const std::string library = installEngineLibrary();
    const std::string registryPath =
        writeMachineRegistry(std::filesystem::path(library).parent_path().string());
    // Kept loaded for the whole run: the link releases the library after every call, and
    // an unloaded library's coverage counters would vanish under libFuzzer's feet.
    if (::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
      broken("the engine library loads", ::dlerror());
    }
    auto* made = new Rig;
    made->registry = platform::makeRegistryFile(registryPath);
    made->loader = platform::makeSystemLibraryLoader();
    made->link = std::make_unique<dbe::EngineLink>(*made->loader, *made->registry);
    return made;
  }();
  return *instance;
}

void requireNothingHeld(dbe::EngineLink& link, std::string_view after) {
  require(!link.libraryLoaded() && link.startCount() == 0,
          "nothing of the engine is held after a call", after);
}

bool isEngineErrorMessage(const dbe::Exception& error) {
  const auto* engineError = dynamic_cast<const dbe::EDBEngineError*>(&error);
  if (engineError == nullptr || engineError->status() == DBIERR_NONE) return false;
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(engineError->status()));
  return error.message() == std::string(kEngineErrorPrefix) + digits + ")" ||
         (engineError->status() == 0x2F01 && error.message() == dbe::EngineErrorMessage(0x2F01));
}

std::string overlongPathMessage(const std::string& address) {
  return "The configuration node path of '" + address + "' is longer than 255 characters";
}

std::string overlongValueMessage(const std::string& address) {
  return "The value for '" + address + "' is longer than 127 characters";
}

std::string notFoundMessage(const std::string& address) {
  return address + " entry was not found in configuration file";
}

// What a call gave: a value, or the message of the exception it raised.
struct Outcome {
  std::optional<std::string> value;
  std::string message;
  bool engineError = false;
};

Outcome get(dbe::EngineLink& link, const std::string& address) {
  Outcome outcome;
  try {
    outcome.value = dbe::GetConfigParam(link, address);
  } catch (const dbe::Exception& error) {
    outcome.message = error.message();
    outcome.engineError = isEngineErrorMessage(error);
  }
  requireNothingHeld(link, "GetConfigParam");
  return outcome;
}

Outcome set(dbe::EngineLink& link, const std::string& address, const std::string& value) {
  Outcome outcome;
  try {
    dbe::SetConfigParam(link, address, value);
    outcome.value = value;
  } catch (const dbe::Exception& error) {
    outcome.message = error.message();
    outcome.engineError = isEngineErrorMessage(error);
  }
  requireNothingHeld(link, "SetConfigParam");
  return outcome;
}

// How addresses split at their first ";", on the default store: the answers a reader of
// the engine's documentation expects, written out.
void checkAddressTable(dbe::EngineLink& link) {
  const std::string longPath = "\\" + std::string(253, 'N') + "\\";  // 255 characters
  const struct {
    std::string address;
    std::optional<std::string> value;  // nothing: the message below
    std::string message;
  } table[] = {
      {"\\SYSTEM\\INIT\\;LANGDRIVER", "LATINUS0", {}},
      {"\\SYSTEM\\FORMATS\\TIME\\;AMSTRING", "AM", {}},
      {"\\DRIVERS\\TABLE\\TABLE CREATE\\;LEVEL", "2", {}},
      {"\\DRIVERS\\TABLE\\INIT\\;NET DIR", "", {}},
      {"\\SYSTEM\\INIT\\;LANGDRIVER;", "", {}},  // the entry "LANGDRIVER;"
      {"\\SYSTEM\\INIT\\;;LANGDRIVER", "", {}},
      {"\\SYSTEM\\INIT\\;langdriver", "", {}},
      {"\\SYSTEM\\INIT\\;LANGDRIVER ", "", {}},
      {"\\SYSTEM\\INIT\\LANGDRIVER", {}, std::string(kGetMissingSemicolon)},
      {"", {}, std::string(kGetMissingSemicolon)},
      {longPath + ";X", {}, std::string(kEngineErrorPrefix) + "3E06)"},
      {"\\" + longPath + ";X", {}, overlongPathMessage("\\" + longPath + ";X")},
  };
  for (const auto& row : table) {
    const Outcome outcome = get(link, row.address);
    if (row.value) {
      require(outcome.value == row.value, "an address of the table reads its value", row.address);
    } else {
      require(!outcome.value && outcome.message == row.message,
              "an address of the table gives its message", row.address + " | " + outcome.message);
    }
  }
  // Further ";" belong to the entry name, which a write names in full.
  const std::string address = "\\SYSTEM\\INIT\\;LANGDRIVER;x";
  require(set(link, address, "v").message == notFoundMessage(address),
          "a write names the whole entry after the first semicolon", address);
}

void checkGet(const Outcome& outcome, const std::string& address) {
  if (outcome.value) {
    require(address.find(';') != std::string::npos, "an address without ';' is refused", address);
    require(outcome.value->size() < DBI_CFG_VALUE_SIZE &&
                outcome.value->find('\0') == std::string::npos,
            "a value read fits its field", *outcome.value);
    return;
  }
  if (address.find(';') == std::string::npos) {
    require(outcome.message == kGetMissingSemicolon, "an address without ';' has its message",
            outcome.message);
    return;
  }
  require(outcome.engineError || outcome.message == overlongPathMessage(address),
          "a failed read carries the engine-error or the overlong-path message", outcome.message);
}

void checkSet(dbe::EngineLink& link, const Outcome& before, const Outcome& written,
              const std::string& address, const std::string& value) {
  if (address.find(';') == std::string::npos) {
    require(written.message == kSetMissingSemicolon, "an address without ';' has its message",
            written.message);
    return;
  }
  // An address the read refused as overlong is refused by the write in the same words.
  if (before.message == overlongPathMessage(address)) {
    require(written.message == before.message, "both operations refuse an overlong path",
            written.message);
    return;
  }
  if (value.size() > 127) {  // the value field holds 127 characters and a NUL
    require(written.message == overlongValueMessage(address) ||
                written.message == overlongPathMessage(address),
            "an overlong value is refused with its message", written.message);
  } else if (!written.value) {
    require(written.engineError || written.message == notFoundMessage(address) ||
                written.message == overlongPathMessage(address),
            "a failed write carries one of its messages", written.message);
  }
  if (written.message == notFoundMessage(address)) {
    require(before.value == std::string(), "an entry a write does not find reads as empty",
            address);
  }

  const Outcome after = get(link, address);
  if (written.value) {
    const std::string expected = value.substr(0, value.find('\0'));  // the field holds text
    require(after.value == expected, "a value written reads back", address);
  } else if (before.value) {
    require(after.value == before.value, "a failed write changes nothing", address);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  checkAddressTable(*rig().link);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitInput(data, size, '\0', 2);
  dbe::EngineLink& link = *rig().link;
  const std::string& address = parts[0];
  const Outcome before = get(link, address);
  checkGet(before, address);
  checkSet(link, before, set(link, address, parts[1]), address, parts[1]);
  return 0;
}
