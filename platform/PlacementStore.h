// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The per-user store of a window's remembered place and size.
#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace platform {

class PlacementStore {
 public:
  virtual ~PlacementStore() = default;
  virtual std::optional<int> readInt(const QString& name) const = 0;
  virtual void writeInt(const QString& name, int value) = 0;
};

// Values kept in the user scope with QSettings (organisation and application
// "Ravelstone").
std::unique_ptr<PlacementStore> makePlacementStore();

}  // namespace platform
