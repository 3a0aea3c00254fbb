// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Node paths of the configuration tree: "\" then level names separated by "\", with an
// optional trailing "\" ("\SYSTEM\INIT\" and "\system\init" name the same node).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace enginelib {

// The level names of `path`, outermost first; empty for the root "\". Nothing when the
// path is not of that form (empty, no leading "\", an empty level such as "\A\\B").
std::optional<std::vector<std::string>> splitNodePath(std::string_view path);

}  // namespace enginelib
