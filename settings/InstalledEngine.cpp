// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "InstalledEngine.h"

#include <cerrno>

#include "EngineLink.h"
#include "HeldSession.h"
#include "LibraryLoader.h"
#include "NodeReading.h"
#include "PathAccess.h"
#include "ProgramPath.h"
#include "Registry.h"
#include "SettingsCatalogue.h"
#include "StoreDiagnosis.h"
#include "SystemInfo.h"
#include "bcDBEinit.h"

namespace settings {
namespace {

// Assembles access to the engine from the registry file located relative to the program, a library
// loader, the engine link and a reader for the catalogue's addresses. The constructor builds each
// part on the earlier ones and bundles session, values and node walker into one EngineServices,
// which refers to parts this object owns. The remaining functions answer questions about the
// record, the history size and the platform without starting a session.
std::vector<std::string> CatalogueAddresses() {
  std::vector<std::string> addresses;
  for (const CatalogueRow& row : SettingsCatalogue()) addresses.emplace_back(row.address);
  return addresses;
}

}  // namespace

// The engine's one session type; each session reads the values afresh, so that a session
// run again after another writer's change sees that change.
class InstalledEngine::Session : public dbe::HeldSession {
 public:
  Session(dbe::Engine& engine, dbe::NodeWalkingConfigAccess& config)
      : session_(engine), config_(config) {}
  void begin() override {
    config_.forget();
    session_.begin();
  }
  void commit() override { session_.commit(); }
  void abandon() noexcept override { session_.abandon(); }

 private:
  dbe::EngineHeldSession session_;
  // Not owned: the config must outlive this session object.
  dbe::NodeWalkingConfigAccess& config_;
};

// Members are initialised in the order the class declares them, so that order must keep each part
// after those it is built from.
InstalledEngine::InstalledEngine(const std::string& registryFromProgram)
    : recordPath_(platform::PathBesideProgram(platform::RunningProgramPath(), registryFromProgram)),
      registry_(platform::makeRegistryFile(recordPath_)),
      loader_(platform::makeSystemLibraryLoader()),
      link_(std::make_unique<dbe::EngineLink>(*loader_, *registry_)),
      config_(std::make_unique<dbe::NodeWalkingConfigAccess>(*link_, CatalogueAddresses())),
      session_(std::make_unique<Session>(*link_, *config_)) {
  dbe::Engine& engine = *link_;
  // The walker holds a reference to the engine link, so it must not be used after link_ is gone.
  NodeWalker walk = [&engine](const std::string& nodePath,
                              const std::function<void(const NodeEntry&)>& visit) {
    dbe::WalkConfigNode(engine, nodePath, [&](const dbe::ConfigRecord& record) {
      visit({record.name, record.value, record.isNode});
    });
  };
  services_ = std::make_unique<EngineServices>(EngineServices{*session_, *config_, walk});
}

// Defined after Session, because destroying a unique_ptr needs its type to be complete.
InstalledEngine::~InstalledEngine() = default;

std::string InstalledEngine::storePath() const {
  try {
    return dbe::GetDBEConfigFile(*registry_);
  } catch (const std::exception&) {
    return {};  // a broken record is the engine's to report, when it starts
  }
}

// Only ENOENT counts as missing; a file that exists but cannot be read, as with EACCES, gives
// false.
bool InstalledEngine::recordMissing() const {
  return platform::makePathAccess()->readFailure(recordPath_) == ENOENT;
}

std::string InstalledEngine::historySizeProblem() const {
  return dbe::HistorySizeProblem(*registry_);
}

bool RunningOnWinNT() {
  return dbe::GetPlatformId(*platform::makeSystemInfo()) == platform::kPlatformWindowsNT;
}

}  // namespace settings
