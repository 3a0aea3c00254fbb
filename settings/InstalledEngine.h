// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine as it is installed beside the running program: its installation record,
// its library loaded through the engine link, and what the core's operations use of it.
#pragma once

#include <memory>
#include <string>

#include "Changes.h"

namespace dbe {
class EngineLink;
class NodeWalkingConfigAccess;
}  // namespace dbe

namespace platform {
class LibraryLoader;
class Registry;
}  // namespace platform

namespace settings {

class InstalledEngine {
 public:
  // `registryFromProgram`: where the installation record lies relative to the running
  // program's folder. Nothing is loaded before the first operation.
  explicit InstalledEngine(const std::string& registryFromProgram);
  ~InstalledEngine();
  InstalledEngine(const InstalledEngine&) = delete;
  InstalledEngine& operator=(const InstalledEngine&) = delete;

  // The session, the values (each node walked once a session, keeping only the
  // catalogue's entries) and the nodes, for the core's operations.
  EngineServices& services() { return *services_; }

  // The engine's store as the installation record names it; empty when it names none or
  // cannot be read.
  std::string storePath() const;
  // Whether there is no file where the installation record is looked for: the usual
  // cause of an engine that does not start.
  bool recordMissing() const;
  const std::string& recordPath() const { return recordPath_; }
  // What is wrong with the history's bound in the installation record, which the engine
  // then passes over; empty when nothing is.
  std::string historySizeProblem() const;

 private:
  class Session;
  std::string recordPath_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<platform::LibraryLoader> loader_;
  std::unique_ptr<dbe::EngineLink> link_;
  std::unique_ptr<dbe::NodeWalkingConfigAccess> config_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<EngineServices> services_;
};

// Whether the running system is the NT platform, which chooses the shared-memory
// location key.
bool RunningOnWinNT();

}  // namespace settings
