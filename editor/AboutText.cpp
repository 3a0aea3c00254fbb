// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AboutText.h"

#include "Exceptions.h"
#include "SystemInfo.h"
#include "VersionInfo.h"
#include "VersionText.h"
#include "WindowText.h"

#include <charconv>
#include <vector>

namespace editor {
namespace {

// Cuts from left to right and keeps only pieces with at least one character, so "5..2." gives "5"
// and "2", and an empty text gives no pieces.
std::vector<std::string> nonEmptyPieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // After a trailing separator, start equals the size; find then reports npos, the empty piece is
  // skipped and start moves past the size, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces, char separator) {
  std::string text;
  for (const std::string& piece : pieces) {
    // Testing the text built so far works because no piece is empty; an empty first piece would
    // lose its separator.
    if (!text.empty()) text += separator;
    text += piece;
  }
  return text;
}

QString windowsName(const OsVersion& os) {
  if (os.platformId == platform::kPlatformWindows9x) {
    // The minor number alone decides here: 0 gives 95, 10 gives 98 and 90 gives Millennium.
    if (os.minor < 10) return "Windows 95";
    if (os.minor < 90) return "Windows 98";
    return "Windows Millennium";
  }
  if (os.platformId == platform::kPlatformWindowsNT) {
    if (os.major == 4) return "Windows NT";
    if (os.major >= 5 && os.minor == 0) return "Windows 2000";
    if (os.major >= 5 && os.minor == 1) return "Windows XP";
  }
  return QString();
}

}  // namespace

bool IsWholeNumber(std::string_view text) {
  // from_chars takes a leading "-" but no "+", so the plus is removed by hand. Without the second
  // test "+-5" would pass as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "12a" parses without error but stops before the end, while "2147483648"
  // is out of range.
  return error == std::errc() && end == text.data() + text.size();
}

std::string VersionWithoutBuild(const std::string& versionText) {
  std::vector<std::string> pieces = nonEmptyPieces(versionText, '.');
  // Empty pieces are already gone when this counts, so "5..2.0.7" has four and becomes "5.2.0";
  // three or five pieces all stay.
  if (pieces.size() == 4) {
    if (!IsWholeNumber(pieces[3])) {
      throw dbe::EConvertError("'" + pieces[3] + "' is not a valid integer value");
    }
    pieces.pop_back();
  }
  return joined(pieces, '.');
}

QString VersionLine(const std::optional<platform::VersionInfo>& info) {
  return "Version " + platform::AnsiToQString(VersionWithoutBuild(FileVersionText(info)));
}

QString NoticeLine(const std::optional<platform::VersionInfo>& info) {
  // Must come before the dereference below.
  if (!info) return QString();
  return platform::AnsiToQString(
      info->string(StringTableKey(*info), "LegalCopyright").value_or(""));
}

QString GroupThousands(std::uint64_t value, const QString& separator) {
  QString digits = QString::number(value);
  // Works from the right so that earlier insertions don't shift later places: "1234567" is cut at
  // 4, then at 1. The index must be signed, as one digit starts it at -2.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, separator);
  return digits;
}

QString MemoryText(std::uint64_t bytes, const QString& separator) {
  // The division drops a partial kilobyte, so 1023 bytes show as 0.
  return GroupThousands(bytes / 1024, separator) + " Kb";
}

QString OsLine(const OsVersion& os) {
  const bool windows = os.platformId == platform::kPlatformWindows9x ||
                       os.platformId == platform::kPlatformWindowsNT;
  const QString version = QString::number(os.major) + "." + QString::number(os.minor);
  if (!windows) return platform::AnsiToQString(os.otherName) + " " + version;

  const QString name = windowsName(os);
  // The 95/98 family keeps the version numbers in the build number's high word.
  const std::uint32_t build =
      os.platformId == platform::kPlatformWindows9x ? os.build & 0xFFFFu : os.build;
  const QString buildText = "Build " + QString::number(build);
  if (os.servicePack.empty()) return name + " " + version + " (" + buildText + ")";
  const QString servicePack = platform::AnsiToQString(os.servicePack);
  // With a service pack these two names stand without the version number; without one, the return
  // above still shows it.
  if (name == "Windows 2000" || name == "Windows XP") {
    return name + " (" + buildText + ": " + servicePack + ")";
  }
  return name + " " + version + " (" + buildText + ": " + servicePack + ")";
}

// Leaves build at 0 and servicePack empty; OsLine reads neither on a platform outside both Windows
// families.
OsVersion CurrentOsVersion(const platform::SystemInfo& system) {
  const platform::OsRelease release = system.osRelease();
  OsVersion os;
  os.platformId = system.platformId();
  os.major = static_cast<std::uint32_t>(release.major);
  os.minor = static_cast<std::uint32_t>(release.minor);
  os.otherName = release.name;
  return os;
}

}  // namespace editor
