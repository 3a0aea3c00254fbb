// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The texts of the about box, worked out from the version record and the platform.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
struct VersionInfo;
class SystemInfo;
}  // namespace platform

namespace editor {

// The box's fixed lines.
inline constexpr char kAboutAuthor[] = "The Ravelstone project";
inline constexpr char kAboutEmail[] = "ravelstone@users.noreply.invalid";
inline constexpr char kAboutText[] = "";
inline constexpr char kAboutUrl[] = "https://ravelstone.invalid/";
inline constexpr char kMemoryCaption[] = "Physical memory available :";
inline constexpr char kBrowserLaunchError[] = "Error while launching the default browser.";

// Whether `text` is a whole number as the run-time's text-to-integer conversion reads
// it here: an optional "+" or "-", then decimal digits only, within 32 bits.
bool IsWholeNumber(std::string_view text);

// `versionText` cut at every "." (empty pieces dropped), its fourth piece dropped when
// there are exactly four, joined again with ".". Throws dbe::EConvertError
// ("'%s' is not a valid integer value") when that fourth piece is not a whole number.
std::string VersionWithoutBuild(const std::string& versionText);

// "Version " and the program's version without its build; just "Version " when the
// program carries no version record. Throws as VersionWithoutBuild.
QString VersionLine(const std::optional<platform::VersionInfo>& info);

// The record's "LegalCopyright" string; empty when there is none.
QString NoticeLine(const std::optional<platform::VersionInfo>& info);

// `value` in decimal, its digits grouped by threes with `separator` between groups.
QString GroupThousands(std::uint64_t value, const QString& separator);

// The total physical memory in whole kilobytes, grouped, with " Kb": "65,536 Kb".
QString MemoryText(std::uint64_t bytes, const QString& separator);

// What the operating system's version query reports, as the operating-system line
// reads it.
struct OsVersion {
  std::uint32_t platformId = 0;  // 1: the Windows 95/98 family; 2: the NT family
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::string servicePack;  // empty when none
  std::string otherName;    // the system's name on a platform of neither family
};

// The operating-system line: "Windows NT 4.0 (Build 1381)", "Linux 6.1".
QString OsLine(const OsVersion& os);

// This system's version as the operating-system line wants it.
OsVersion CurrentOsVersion(const platform::SystemInfo& system);

}  // namespace editor
