// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Opening documents and links with the user's chosen programs, never via a command line.
#pragma once

#include <QUrl>
#include <memory>

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Opens `url` (mailto:, http:, file:) with the program registered for it; false when
  // that could not be started.
  virtual bool open(const QUrl& url) = 0;
};

std::unique_ptr<Shell> makeShell();

}  // namespace platform
