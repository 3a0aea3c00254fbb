// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Configuration values read a node at a time: one engine cycle and one walk of a node
// give every value the node holds, where a value at a time walks the node again for
// each value.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConfigAccess.h"

namespace dbe {

class Engine;

// Every entry of the node at `nodePath` ("\NODE\PATH\") by name, from one engine start,
// one read-only cursor and one walk to the node's end; of two entries with one name,
// the later one counts, as GetConfigParam takes it. The path's length is the caller's
// to check.
std::map<std::string, std::string> ReadConfigNode(Engine& engine, const std::string& nodePath);

// GetConfigParam's values, each node walked once for all the values asked of it: a value
// is what GetConfigParam would return at the moment its node was walked. A walk keeps
// only the entries named in `addresses` (the values the caller means to ask) and the one
// asked, so that a node of any length costs its walk and no more memory; an entry not
// kept is asked for with a walk of its own. A change through set() is made with
// SetConfigParam and makes its node read afresh; forget() makes every node read afresh
// (a new session). An address GetConfigParam refuses is passed to it, for its message.
class NodeWalkingConfigAccess : public ConfigAccess {
 public:
  explicit NodeWalkingConfigAccess(Engine& engine, const std::vector<std::string>& addresses = {});
  std::string get(const std::string& address) override;
  void set(const std::string& address, const std::string& value) override;
  void forget() { nodes_.clear(); }

 private:
  struct Node {
    std::set<std::string> kept;                  // the names the walk looked for
    std::map<std::string, std::string> entries;  // those of them found, by name
  };
  Engine& engine_;
  std::map<std::string, std::set<std::string>> wanted_;  // entry names by node path
  std::map<std::string, Node> nodes_;                    // by node path
};

}  // namespace dbe
