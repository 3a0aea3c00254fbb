// One entry of a node as the store holds it.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

struct ConfigEntry {
  std::int64_t id = 0;  // the store's row id: what a change is aimed at
  std::string name;
  std::string description;
  bool isNode = false;
  std::string value;
};

}  // namespace standin
