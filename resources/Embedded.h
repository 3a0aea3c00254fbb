// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Files compiled into the program.
#pragma once

#include <array>
#include <cstddef>

namespace resources {
extern const unsigned char kAboutPicture[];  // JPEG, 190 x 71
extern const std::size_t kAboutPictureSize;

// The program's icon as PNG files, each rendered from the one drawing at its size.
struct EmbeddedIcon {
  int size;  // pixels, width and height
  const unsigned char* data;
  std::size_t bytes;
};
extern const std::array<EmbeddedIcon, 5> kProgramIcons;  // 16 to 64 pixels, smallest first
}  // namespace resources
