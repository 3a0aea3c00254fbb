// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Writes floor_catalogue.h, the 26 values the command line moves, for the SQLite-only
// floors (bench/sqlite_floor.c): each value's settings-file section and key, node path and
// entry name, from the settings catalogue itself, so that the floors read what the command
// line reads.
//   ravelstone_floor_catalogue OUT
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "SettingsCatalogue.h"

namespace {

// `text` as a C string literal.
std::string literal(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ravelstone_floor_catalogue OUT\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "/* Made by bench/floor_catalogue.cpp from the settings catalogue; not edited. */\n"
         "#ifndef FLOOR_CATALOGUE_H\n#define FLOOR_CATALOGUE_H\n\n"
         "static const struct {\n  const char *section, *key, *node, *entry;\n}"
         " kFloorCatalogue[] = {\n";
  for (const auto* row : settings::EngineTransferRows(false)) {
    const auto split = row->address.find(';');
    out << "    {" << literal(row->section) << ", " << literal(row->key) << ", "
        << literal(row->address.substr(0, split)) << ", " << literal(row->address.substr(split + 1))
        << "},\n";
  }
  out << "};\n\n#endif\n";
  return out.good() ? 0 : 1;
}
