// How the system's messages and file names read as text (UTF-8), for the window's boxes
// and the command line's standard error alike.
#pragma once

#include <exception>
#include <string>

#include "Exceptions.h"

namespace settings {

// A file name as the file system's text (UTF-8, an ill-formed byte shown as U+FFFD), not
// as single-byte text.
std::string FileNameText(const std::string& path);

// The system's text for an error number.
std::string ReasonText(int systemError);

// "Unable to write to %s" for a settings file, followed by ": " and the system's reason
// when there is one (`systemError`, an error number); the path keeps every character it has.
class SettingsFileError : public dbe::EIniFileException {
 public:
  explicit SettingsFileError(const std::string& path, int systemError = 0);
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// "cannot read %s: reason" for a settings file that cannot be read.
class SettingsFileReadError : public dbe::EIniFileException {
 public:
  SettingsFileReadError(const std::string& path, int systemError);
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// The text an exception carries: ours as single-byte text, a settings file's name as
// the file system's text, any other as UTF-8.
std::string MessageText(const std::exception& e);

// The text the default display shows for a message: a "." is added when the message is
// not empty and its last character compares above ".".
std::string DisplayText(const std::string& message);

}  // namespace settings
