// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// How the system's messages and file names read as text (UTF-8), for the window's boxes
// and the command line's standard error alike.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "Exceptions.h"

namespace settings {

// A file name as the file system's text (UTF-8, an ill-formed byte shown as U+FFFD), not
// as single-byte text.
std::string FileNameText(const std::string& path);

// The system's text for an error number.
std::string ReasonText(int systemError);

// A settings file's failure: its message names the file with every character it has
// (text(), the summary and the system's reason on one line), and, for those who read only
// single-byte text, with a stand-in (what()). A box shows the summary as its text and the
// reason behind "Show Details".
class SettingsFileFailure : public dbe::EIniFileException {
 public:
  const std::string& text() const noexcept { return text_; }
  const std::string& summary() const noexcept { return summary_; }
  const std::string& reason() const noexcept { return reason_; }  // empty when none

 protected:
  SettingsFileFailure(std::string summary, std::string reason);

 private:
  std::string summary_;
  std::string reason_;
  std::string text_;
};

// "Unable to write to %s" for a settings file, followed by ": " and the system's reason
// when there is one (`systemError`, an error number).
class SettingsFileError : public SettingsFileFailure {
 public:
  explicit SettingsFileError(const std::string& path, int systemError = 0);
  // "Unable to write to %s: not a regular file", for a FIFO, a device or a folder there.
  static SettingsFileError NotRegularFile(const std::string& path);

 private:
  SettingsFileError(const std::string& path, std::string reason);
};

// "cannot read %s: reason" for a settings file that cannot be read.
class SettingsFileReadError : public SettingsFileFailure {
 public:
  SettingsFileReadError(const std::string& path, int systemError);
};

// The report of a "Set Config" that stored its values: the settings it kept as someone
// else changed them in the engine after the window read them, named in catalogue order.
std::string KeptOthersChangesText(const std::vector<std::string>& names);

// The text an exception carries: ours as single-byte text, a settings file's name as
// the file system's text, any other as UTF-8.
std::string MessageText(const std::exception& e);

// What an exception tells beyond its message (UTF-8, one line each): for an engine
// failure, its status's meaning, cause and remedy; empty for others.
std::string DetailText(const std::exception& e);

// The text the default display shows for a message: a "." is added when the message is
// not empty and its last character compares above ".".
std::string DisplayText(const std::string& message);

}  // namespace settings
