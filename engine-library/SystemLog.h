// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Lines for the system log. They are sent as syslog(3) sends them, to the local log socket
// with facility LOG_USER, but by the library itself: syslog(3) tells its caller nothing of
// a line it could not deliver, and a line lost has to be counted.
#pragma once

#include <string>
#include <string_view>

namespace enginelib {

// `text` with each byte below 0x20, DEL, the double quotation mark and the backslash
// written as \xHH, so that a value can neither break the line nor pass for another part of
// it. A node path keeps its backslashes, which separate its levels.
enum class LogText { Value, NodePath };
std::string escapedForLog(std::string_view text, LogText kind = LogText::Value);

// Sends `message` to the system log as one line at priority LOG_NOTICE, tagged with
// `ident` and this process's id. Never blocks: false when the line was not taken (no log
// socket, a full queue, a line too long for it).
bool sendToSystemLog(std::string_view ident, std::string_view message);

}  // namespace enginelib
