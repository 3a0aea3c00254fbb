// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// File-name rules the program shares.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `path` with its extension (the file name's part from its last "." on) replaced by
// `extension`; appended when the file name has none. A "." in a folder name does not count.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

}  // namespace platform
