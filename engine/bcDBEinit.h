// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine-access unit: one configuration value at a time, the engine checks, and the
// installation and platform look-ups.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine.h"

namespace platform {
class MessageBoxes;
class Registry;
class SystemInfo;
}  // namespace platform

namespace dbe {

inline constexpr std::size_t kMaxNodePathLength = 255;
inline constexpr std::size_t kMaxValueLength = 127;

// The value at a configuration address ("\NODE\PATH\;ENTRY"); empty when the node has
// no such entry.
std::string GetConfigParam(Engine& engine, const std::string& address);

// Replaces the value at a configuration address; the entry must exist.
void SetConfigParam(Engine& engine, const std::string& address, const std::string& value);

// One entry of a node as the engine lists it.
struct ConfigRecord {
  std::string name;
  std::string description;
  std::string value;
  bool isNode = false;
};

// Every entry of the node at `nodePath`, in the engine's order.
std::vector<ConfigRecord> ListConfigNode(Engine& engine, const std::string& nodePath);

// Each entry of the node at `nodePath` given to `visit` as the cursor reaches it, in the
// engine's order, so that a node of any length is read without holding it.
void WalkConfigNode(Engine& engine, const std::string& nodePath,
                    const std::function<void(const ConfigRecord&)>& visit);

// Starts and stops the engine; shows a failure in a message box with the default caption.
void CheckDBE(Engine& engine, platform::MessageBoxes& messages);

// Starts and stops the engine; true when both succeeded. Shows nothing.
bool DBEAvailable(Engine& engine);

std::string GetDBEDllPath(const platform::Registry& registry);
std::string GetDBEConfigFile(const platform::Registry& registry);
std::uint16_t GetPlatformId(const platform::SystemInfo& system);

}  // namespace dbe
