// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StandardPaths.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

namespace platform {
namespace {

// Gives the desktop's configuration folders as Qt knows them, with each path turned into the bytes
// Qt uses for file names. The user's folder is the writable location, and the machine's folders
// are the standard locations without it.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

class QtStandardPaths : public StandardPaths {
 public:
  std::string userConfigFolder() const override {
    return LocalPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }

  std::vector<std::string> systemConfigFolders() const override {
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    std::vector<std::string> folders;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
      // Qt puts the writable location in this list too; the others keep Qt's order of priority.
      if (folder != own) folders.push_back(LocalPath(folder));
    }
    return folders;
  }
};

}  // namespace

std::unique_ptr<StandardPaths> makeStandardPaths() { return std::make_unique<QtStandardPaths>(); }

}  // namespace platform
