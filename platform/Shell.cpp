// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Shell.h"

#include <QDesktopServices>

namespace platform {
namespace {

class DesktopShell : public Shell {
 public:
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

std::unique_ptr<Shell> makeShell() { return std::make_unique<DesktopShell>(); }

}  // namespace platform
