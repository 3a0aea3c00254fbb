// The configuration access driven through the real engine link and the engine library
// built beside it, with any address and value: every call gives a value or one of the
// program's own messages, overlong texts are always refused, a value written reads back,
// and nothing of the engine is held once a call is over.
//
// Input: address NUL value.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
#include "bcBDEinit.h"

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
    "An error occurred while attempting to initialize the Borland Database Engine (error $";

// A registry text's quoted string: backslashes and quotes escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The machine registry of this run: the engine library's folder and a store of its own
// in the scratch folder, created with the default configuration at the first start.
std::string writeMachineRegistry() {
  const std::string folder = fuzzsupport::scratchFolder();
  const std::string path = folder + "/machine.reg";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Database Engine]\r\n"
      << "\"DLLPATH\"=" << quoted(RAVELSTONE_FUZZ_ENGINE_DIR) << "\r\n"
      << "\"CONFIGFILE01\"=" << quoted(folder + "/config.sqlite") << "\r\n";
  require(static_cast<bool>(out.flush()), "the machine registry can be written", path);
  return path;
}

struct Rig {
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::LibraryLoader> loader;
  std::unique_ptr<bde::EngineLink> link;
};

Rig& rig() {
  static Rig* const instance = [] {
    const std::string registryPath = writeMachineRegistry();
    ::setenv("RAVELSTONE_MACHINE_REG", registryPath.c_str(), 1);
    // Kept loaded for the whole run: the link releases the library after every call, and
    // an unloaded library's coverage counters would vanish under libFuzzer's feet.
    if (::dlopen(RAVELSTONE_FUZZ_ENGINE_FILE, RTLD_NOW | RTLD_LOCAL) == nullptr) {
      broken("the engine library loads", ::dlerror());
    }
    auto* made = new Rig;
    made->registry = platform::makeRegistryFile(registryPath);
    made->loader = platform::makeSystemLibraryLoader();
    made->link = std::make_unique<bde::EngineLink>(*made->loader, *made->registry);
    return made;
  }();
  return *instance;
}

struct Address {
  std::string nodePath;
  std::string entryName;
  bool wellFormed = false;
};

Address split(const std::string& address) {
  const std::size_t semicolon = address.find(';');
  if (semicolon == std::string::npos) return {};
  return {address.substr(0, semicolon), address.substr(semicolon + 1), true};
}

void requireNothingHeld(bde::EngineLink& link, std::string_view after) {
  require(!link.libraryLoaded() && link.startCount() == 0,
          "nothing of the engine is held after a call", after);
}

// How many entries of the node carry exactly this name; nothing when the node cannot be
// read, asked of the engine directly.
std::optional<int> entriesNamed(bde::Engine& engine, const Address& address) {
  if (address.nodePath.size() >= DBI_MAX_PATH_SIZE) return std::nullopt;
  if (engine.DbiInit(nullptr) != DBIERR_NONE) return std::nullopt;
  std::optional<int> count;
  hDBICur cursor = nullptr;
  if (engine.DbiOpenCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT,
                                address.nodePath.c_str(), &cursor) == DBIERR_NONE) {
    int found = 0;
    CFGDesc record{};
    DBIResult status = DBIERR_NONE;
    while ((status = engine.DbiGetNextRecord(cursor, DBI_NO_LOCK, &record, nullptr)) ==
           DBIERR_NONE) {
      if (std::string_view(record.szNodeName,
                           strnlen(record.szNodeName, sizeof record.szNodeName)) ==
          address.entryName) {
        ++found;
      }
    }
    if (status == DBIERR_EOF) count = found;
    require(engine.DbiCloseCursor(&cursor) == DBIERR_NONE, "a cursor closes");
  }
  require(engine.DbiExit() == DBIERR_NONE, "a started engine stops");
  return count;
}

bool isEngineErrorMessage(const bde::Exception& error) {
  const auto* engineError = dynamic_cast<const bde::EDBEngineError*>(&error);
  if (engineError == nullptr || engineError->status() == DBIERR_NONE) return false;
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(engineError->status()));
  return error.message() == std::string(kEngineErrorPrefix) + digits + ")" ||
         (engineError->status() == 0x2F01 && error.message() == bde::EngineErrorMessage(0x2F01));
}

std::string overlongPathMessage(const std::string& address) {
  return "The configuration node path of '" + address + "' is longer than 255 characters";
}

std::string overlongValueMessage(const std::string& address) {
  return "The value for '" + address + "' is longer than 127 characters";
}

// The one message a refusal before any engine work must carry; nothing when the engine's
// answer decides.
std::optional<std::string> refusal(std::string_view missingSemicolon, const std::string& address,
                                   const std::string* value) {
  const Address parts = split(address);
  if (!parts.wellFormed) return std::string(missingSemicolon);
  if (parts.nodePath.size() > bde::kMaxNodePathLength) return overlongPathMessage(address);
  if (value != nullptr && value->size() > bde::kMaxValueLength)
    return overlongValueMessage(address);
  return std::nullopt;
}

void checkGet(bde::EngineLink& link, const std::string& address) {
  const std::optional<std::string> refused = refusal(kGetMissingSemicolon, address, nullptr);
  try {
    const std::string value = bde::GetConfigParam(link, address);
    require(!refused, "an address that must be refused is refused", address);
    require(value.size() < DBI_CFG_VALUE_SIZE && value.find('\0') == std::string::npos,
            "a value read fits its field", value);
    if (!value.empty()) {
      require(entriesNamed(link, split(address)).value_or(1) > 0,
              "a value read belongs to an entry", address);
    }
  } catch (const bde::Exception& error) {
    if (refused) {
      require(error.message() == *refused, "a refusal carries its own message", error.message());
    } else {
      require(isEngineErrorMessage(error), "a failed read carries the engine-error message",
              error.message());
    }
  }
  requireNothingHeld(link, "GetConfigParam");
}

void checkSet(bde::EngineLink& link, const std::string& address, const std::string& value) {
  const std::optional<std::string> refused = refusal(kSetMissingSemicolon, address, &value);
  bool written = false;
  try {
    bde::SetConfigParam(link, address, value);
    require(!refused, "an address or value that must be refused is refused", address);
    written = true;
  } catch (const bde::Exception& error) {
    if (refused) {
      require(error.message() == *refused, "a refusal carries its own message", error.message());
    } else if (error.message() == address + " entry was not found in configuration file") {
      require(entriesNamed(link, split(address)).value_or(0) == 0,
              "not found means no entry of the name", address);
    } else {
      require(isEngineErrorMessage(error), "a failed write carries the engine-error message",
              error.message());
    }
  }
  requireNothingHeld(link, "SetConfigParam");
  if (!written) return;

  const std::optional<int> entries = entriesNamed(link, split(address));
  require(entries.value_or(1) >= 1, "a value was written to an entry that exists", address);
  if (entries == 1) {
    const std::string expected = value.substr(0, value.find('\0'));  // the field holds text
    require(bde::GetConfigParam(link, address) == expected, "a value written reads back", address);
    requireNothingHeld(link, "GetConfigParam");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitInput(data, size, '\0', 2);
  bde::EngineLink& link = *rig().link;
  checkGet(link, parts[0]);
  checkSet(link, parts[0], parts[1]);
  return 0;
}
