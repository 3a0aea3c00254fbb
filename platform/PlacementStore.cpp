// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "PlacementStore.h"

#include <QSettings>

namespace platform {
namespace {

// Keeps named integers in one per-user QSettings object, held as long as the store lives; writes
// go to its cache first and reach permanent storage later.
class SettingsPlacementStore : public PlacementStore {
 public:
  std::optional<int> readInt(const QString& name) const override {
    const QVariant value = settings_.value(name);
    bool ok = false;
    const int number = value.toInt(&ok);
    // A missing name and a value that is no integer both give nothing: "120" reads as 120, "wide"
    // as nothing.
    if (!value.isValid() || !ok) return std::nullopt;
    return number;
  }
  void writeInt(const QString& name, int value) override { settings_.setValue(name, value); }

 private:
  mutable QSettings settings_{QSettings::NativeFormat, QSettings::UserScope,
                              QStringLiteral("Ravelstone"), QStringLiteral("Ravelstone")};
};

}  // namespace

std::unique_ptr<PlacementStore> makePlacementStore() {
  return std::make_unique<SettingsPlacementStore>();
}

}  // namespace platform
