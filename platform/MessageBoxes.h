// Application-modal message boxes.
#pragma once

#include <QString>
#include <memory>

namespace platform {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // An error box (error icon, one OK button) modal to the whole application. An empty
  // caption shows the platform's default caption, "Error".
  virtual void showError(const QString& caption, const QString& text) = 0;
};

std::unique_ptr<MessageBoxes> makeMessageBoxes();

}  // namespace platform
