// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Embedded.h"

namespace resources {

// Gathers the separately declared icon images into one table, pairing each image's bytes with its
// pixel size and length.
extern const unsigned char kProgramIcon16[], kProgramIcon24[], kProgramIcon32[], kProgramIcon48[],
    kProgramIcon64[];
extern const std::size_t kProgramIcon16Size, kProgramIcon24Size, kProgramIcon32Size,
    kProgramIcon48Size, kProgramIcon64Size;

// Ascending order is part of the header's promise; adding a size also means changing the element
// count in both places.
const std::array<EmbeddedIcon, 5> kProgramIcons = {{
    {16, kProgramIcon16, kProgramIcon16Size},
    {24, kProgramIcon24, kProgramIcon24Size},
    {32, kProgramIcon32, kProgramIcon32Size},
    {48, kProgramIcon48, kProgramIcon48Size},
    {64, kProgramIcon64, kProgramIcon64Size},
}};

}  // namespace resources
