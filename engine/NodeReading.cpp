// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "NodeReading.h"

#include <utility>

#include "bcDBEinit.h"

namespace dbe {

// Reads configuration values by walking whole nodes, either into a plain map or behind get() and
// set(), which remember what each walk found. get() answers from the remembered node when it
// covers the name and walks the node again otherwise. set() writes through to the engine and then
// drops the remembered node.
std::map<std::string, std::string> ReadConfigNode(Engine& engine, const std::string& nodePath) {
  std::map<std::string, std::string> entries;
  // Of two entries with one name, the later one counts, as GetConfigParam takes it.
  WalkConfigNode(engine, nodePath,
                 [&](const ConfigRecord& record) { entries[record.name] = record.value; });
  return entries;
}

NodeWalkingConfigAccess::NodeWalkingConfigAccess(Engine& engine,
                                                 const std::vector<std::string>& addresses)
    : engine_(engine) {
  for (const std::string& address : addresses) {
    const std::size_t semicolon = address.find(';');
    if (semicolon != std::string::npos)
      wanted_[address.substr(0, semicolon)].insert(address.substr(semicolon + 1));
  }
}

std::string NodeWalkingConfigAccess::get(const std::string& address) {
  const std::size_t semicolon = address.find(';');
  if (semicolon == std::string::npos || semicolon > kMaxNodePathLength)
    return GetConfigParam(engine_, address);
  const std::string nodePath = address.substr(0, semicolon);
  const std::string name = address.substr(semicolon + 1);
  auto node = nodes_.find(nodePath);
  // A name in kept but not in entries was looked for and not found, so it yields an empty string
  // without another walk.
  if (node == nodes_.end() || !node->second.kept.contains(name)) {
    Node walked;
    walked.kept = wanted_[nodePath];
    walked.kept.insert(name);
    WalkConfigNode(engine_, nodePath, [&](const ConfigRecord& record) {
      if (walked.kept.contains(record.name)) walked.entries[record.name] = record.value;
    });
    // Stored only after a complete walk, so one that throws leaves the earlier node in place. The
    // new node replaces the old: asking for unlisted names A, B, then A walks three times.
    node = nodes_.insert_or_assign(nodePath, std::move(walked)).first;
  }
  const auto entry = node->second.entries.find(name);
  return entry == node->second.entries.end() ? std::string() : entry->second;
}

void NodeWalkingConfigAccess::set(const std::string& address, const std::string& value) {
  SetConfigParam(engine_, address, value);
  nodes_.erase(address.substr(0, address.find(';')));
}

}  // namespace dbe
