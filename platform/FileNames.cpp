// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FileNames.h"

namespace platform {

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  const std::size_t nameStart =
      path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
  // 4, so ".txt" is appended, giving "a.b/c.txt".
  const std::size_t stemEnd =
      (dot != std::string_view::npos && dot >= nameStart) ? dot : path.size();
  std::string result(path.substr(0, stemEnd));
  result += extension;
  return result;
}

}  // namespace platform
