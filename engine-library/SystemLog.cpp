// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "SystemLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "FileDescriptor.h"

namespace enginelib {
namespace {

// Builds one datagram per line for the local log socket and reports whether it was taken whole.
// The sender adds its message unchanged, so values have to be escaped before they are put into it.
// No state is kept between calls: each send opens its own socket, closed on return.
constexpr const char *kLogSocket = "/dev/log";

// "Mmm dd hh:mm:ss" in local time, as the traditional log header has it.
std::string headerTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = {};
  // A failed conversion still yields a well-formed header, so the line is sent with a placeholder
  // date.
  if (::localtime_r(&now, &local) == nullptr ||
      std::strftime(text, sizeof text, "%b %e %H:%M:%S", &local) == 0)
    return "Jan  1 00:00:00";
  return text;
}

}  // namespace

std::string escapedForLog(std::string_view text, LogText kind) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20; unsigned, UTF-8 text
    // passes unchanged.
    const auto byte = static_cast<unsigned char>(c);
    const bool separator = c == '\\' && kind == LogText::NodePath;
    if (byte < 0x20 || byte == 0x7f || c == '"' || (c == '\\' && !separator)) {
      // Four characters and the NUL: a newline becomes \x0A.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool sendToSystemLog(std::string_view ident, std::string_view message) {
  const platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, kLogSocket, sizeof address.sun_path - 1);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
    return false;
  // LOG_USER (8) with LOG_NOTICE (5) gives "<13>".
  const std::string line = "<" + std::to_string(LOG_USER | LOG_NOTICE) + ">" + headerTime() + " " +
                           std::string(ident) + "[" + std::to_string(::getpid()) +
                           "]: " + std::string(message);
  // A full queue fails at once instead of waiting, and a closed peer raises no SIGPIPE.
  const ssize_t sent = ::send(socket.get(), line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(line.size());
}

}  // namespace enginelib
