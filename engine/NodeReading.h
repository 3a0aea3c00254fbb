// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Configuration values read a node at a time: one engine cycle and one walk of a node
// give every value the node holds, where a value at a time walks the node again for
// each value.
#pragma once

#include <map>
#include <string>

#include "ConfigAccess.h"

namespace dbe {

class Engine;

// Every entry of the node at `nodePath` ("\NODE\PATH\") by name, from one engine start,
// one read-only cursor and one walk to the node's end; of two entries with one name,
// the later one counts, as GetConfigParam takes it. The path's length is the caller's
// to check.
std::map<std::string, std::string> ReadConfigNode(Engine& engine, const std::string& nodePath);

// GetConfigParam's values, each node walked once however many of its values are asked:
// a value is what GetConfigParam would return at the moment its node was first read.
// A change through set() is made with SetConfigParam and makes its node read afresh.
// An address GetConfigParam refuses is passed to it, for its message.
class NodeWalkingConfigAccess : public ConfigAccess {
 public:
  explicit NodeWalkingConfigAccess(Engine& engine) : engine_(engine) {}
  std::string get(const std::string& address) override;
  void set(const std::string& address, const std::string& value) override;

 private:
  Engine& engine_;
  std::map<std::string, std::map<std::string, std::string>> nodes_;  // by node path
};

}  // namespace dbe
