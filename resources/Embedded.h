// Files compiled into the program.
#pragma once

#include <cstddef>

namespace resources {
extern const unsigned char kAboutPicture[];  // JPEG, 190 x 71
extern const std::size_t kAboutPictureSize;
extern const unsigned char kProgramIcon[];  // PNG
extern const std::size_t kProgramIconSize;
}  // namespace resources
