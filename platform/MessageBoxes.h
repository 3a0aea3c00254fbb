// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Application-modal message boxes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // An error box (error icon, one OK button) modal to the whole application; caption and
  // text in UTF-8. An empty caption shows the platform's default caption, "Error".
  virtual void showError(const std::string& caption, const std::string& text) = 0;
  // The same box with `details` (UTF-8, several lines) behind its "Show Details" button;
  // the text stays as it is. Boxes that show no details show the text alone.
  virtual void showErrorWithDetails(const std::string& caption, const std::string& text,
                                    const std::string& details) {
    (void)details;
    showError(caption, text);
  }
  // A question box (question icon) modal to the whole application, with one button for
  // each of `answers` in order, the last one also taken by Escape; the index of the one
  // pressed, or nothing when the box was closed without an answer. Boxes that ask nothing
  // give no answer.
  virtual std::optional<std::size_t> askQuestion(const std::string& caption,
                                                 const std::string& text,
                                                 const std::vector<std::string>& answers) {
    (void)caption, (void)text, (void)answers;
    return std::nullopt;
  }
  // A box that reports what was done (information icon, one OK button), modal to the
  // whole application, for an outcome that is no failure. Boxes that know no other icon
  // show it as they show an error.
  virtual void showInformation(const std::string& caption, const std::string& text) {
    showError(caption, text);
  }
};

std::unique_ptr<MessageBoxes> makeMessageBoxes();

}  // namespace platform
