// The start-up's engine message, which the window shows in a box, on standard error.
#pragma once

#include "MessageBoxes.h"

namespace cli {

inline constexpr const char* kMessagePrefix = "ravelstone-cli: ";

// Writes `text` on standard error after the program's prefix, in the user's encoding.
void PrintError(const QString& text);

class StandardErrorBoxes : public platform::MessageBoxes {
 public:
  void showError(const QString& caption, const QString& text) override;
};

}  // namespace cli
