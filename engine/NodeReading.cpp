// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "NodeReading.h"

#include <utility>

#include "bcDBEinit.h"

namespace dbe {

std::map<std::string, std::string> ReadConfigNode(Engine& engine, const std::string& nodePath) {
  std::map<std::string, std::string> entries;
  // Of two entries with one name, the later one counts, as GetConfigParam takes it.
  for (ConfigRecord& record : ListConfigNode(engine, nodePath))
    entries[record.name] = std::move(record.value);
  return entries;
}

std::string NodeWalkingConfigAccess::get(const std::string& address) {
  const std::size_t semicolon = address.find(';');
  if (semicolon == std::string::npos || semicolon > kMaxNodePathLength)
    return GetConfigParam(engine_, address);
  const std::string nodePath = address.substr(0, semicolon);
  auto node = nodes_.find(nodePath);
  if (node == nodes_.end())
    node = nodes_.emplace(nodePath, ReadConfigNode(engine_, nodePath)).first;
  const auto entry = node->second.find(address.substr(semicolon + 1));
  return entry == node->second.end() ? std::string() : entry->second;
}

void NodeWalkingConfigAccess::set(const std::string& address, const std::string& value) {
  SetConfigParam(engine_, address, value);
  nodes_.erase(address.substr(0, address.find(';')));
}

}  // namespace dbe
