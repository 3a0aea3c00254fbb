// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Messages.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "AnsiText.h"
#include "ProfileFile.h"
#include "Utf8Text.h"

namespace settings {
namespace {

std::string UnableToWriteText(const std::string& path) {
  return "Unable to write to " + FileNameText(path);
}

std::string OneLine(const std::string& summary, const std::string& reason) {
  return reason.empty() ? summary : summary + ": " + reason;
}

// Single-byte text standing in for `text` (UTF-8): a "?" for each UTF-16 unit of a
// character that has no single-byte form, so two for one above U+FFFF.
std::string SingleByteStandIn(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    const platform::Utf8Character character = platform::DecodeUtf8(text);
    if (character.code <= 0xFF)
      bytes.push_back(static_cast<char>(character.code));
    else
      bytes.append(character.code > 0xFFFF ? "??" : "?");
    text.remove_prefix(character.length);
  }
  return bytes;
}

}  // namespace

std::string FileNameText(const std::string& path) { return platform::ValidUtf8(path); }

std::string ReasonText(int systemError) { return platform::ValidUtf8(std::strerror(systemError)); }

std::string KeptOthersChangesText(const std::vector<std::string>& names) {
  std::string text =
      "Set Config stored your changes and kept these values, which were changed "
      "in the engine after they were read:";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
  return text + ". Get Config shows them";
}

SettingsFileFailure::SettingsFileFailure(std::string summary, std::string reason)
    : EIniFileException(SingleByteStandIn(OneLine(summary, reason))),
      summary_(std::move(summary)),
      reason_(std::move(reason)),
      text_(OneLine(summary_, reason_)) {}

SettingsFileError::SettingsFileError(const std::string& path, int systemError)
    : SettingsFileError(path, systemError != 0 ? ReasonText(systemError) : std::string()) {}

SettingsFileError::SettingsFileError(const std::string& path, std::string reason)
    : SettingsFileFailure(UnableToWriteText(path), std::move(reason)) {}

SettingsFileError SettingsFileError::NotRegularFile(const std::string& path) {
  return SettingsFileError(path, std::string("not a regular file"));
}

namespace {

// Standard input by its name, not by the path it is read under; an input refused for its
// size names the limit.
std::string InputName(const std::string& path) {
  return path == platform::kStandardInputPath ? std::string("standard input") : FileNameText(path);
}

std::string ReadReason(int systemError) {
  if (systemError != EFBIG) return ReasonText(systemError);
  return ReasonText(systemError) + " (more than " +
         std::to_string(platform::kMaxProfileInputBytes >> 20) + " MiB)";
}

}  // namespace

SettingsFileReadError::SettingsFileReadError(const std::string& path, int systemError)
    : SettingsFileFailure("cannot read " + InputName(path), ReadReason(systemError)) {}

std::string MessageText(const std::exception& e) {
  if (const auto* file = dynamic_cast<const SettingsFileFailure*>(&e)) return file->text();
  if (const auto* ours = dynamic_cast<const dbe::Exception*>(&e))
    return platform::fromAnsi(ours->message());
  return platform::ValidUtf8(e.what());
}

std::string DetailText(const std::exception& e) {
  if (const auto* engine = dynamic_cast<const dbe::EDBEngineError*>(&e))
    return platform::ValidUtf8(engine->detail());
  return {};
}

std::string DisplayText(const std::string& message) {
  // In UTF-8 the last byte compares with "." as the last character does.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace settings
