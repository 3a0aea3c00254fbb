// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "DefaultConfiguration.h"

namespace enginelib {
namespace {

// Holds the built-in configuration tree as a table made at compile time and hands out a view of
// it. Two small builders make the rows, one for a node without a value and one for a leaf with its
// text. A row names its parent by full path, not by index, so a path has to match the parent's own
// path and name exactly.
constexpr DefaultEntry node(std::string_view parent, std::string_view name,
                            std::string_view description) {
  return {parent, name, description, true, {}};
}

// Makes a leaf. An empty text still makes an entry, as for NET DIR, so a setting without a default
// is listed all the same.
constexpr DefaultEntry value(std::string_view parent, std::string_view name,
                             std::string_view description, std::string_view text) {
  return {parent, name, description, false, text};
}

constexpr const char *kInit = "\\SYSTEM\\INIT\\";
constexpr const char *kDate = "\\SYSTEM\\FORMATS\\DATE\\";
constexpr const char *kTime = "\\SYSTEM\\FORMATS\\TIME\\";
constexpr const char *kNumber = "\\SYSTEM\\FORMATS\\NUMBER\\";
// This INIT has the same name as the one under SYSTEM, and only the full path tells them apart.
// Each has its own LANGDRIVER, here LATINTB0 and there LATINUS0.
constexpr const char *kTableInit = "\\DRIVERS\\TABLE\\INIT\\";
constexpr const char *kTableCreate = "\\DRIVERS\\TABLE\\TABLE CREATE\\";

// Numbers and switches are texts too, such as "4096" and "TRUE". A name, description or value must
// be shorter than its record field, which also holds the NUL; ConfigStore refuses a store with a
// longer one as damaged. Nodes under one parent need names that differ by more than ASCII case,
// since a lookup takes the first match.
constexpr DefaultEntry kDefaults[] = {
    node("\\", "SYSTEM", "System-wide settings"),
    node("\\SYSTEM\\", "INIT", "Settings read when the engine starts"),
    value(kInit, "VERSION", "Version of the configuration", "1.0"),
    value(kInit, "DEFAULT DRIVER", "Driver used for tables without an extension", "TABLE"),
    value(kInit, "LANGDRIVER", "Default language driver", "LATINUS0"),
    value(kInit, "LOCAL SHARE", "Share local tables with programs outside the engine", "FALSE"),
    value(kInit, "MAXBUFSIZE", "Largest buffer cache, in KB", "4096"),
    value(kInit, "MAXFILEHANDLES", "Most file handles the engine may use", "64"),
    value(kInit, "MEMSIZE", "Largest memory the engine may use, in MB", "32"),
    value(kInit, "MINBUFSIZE", "Smallest buffer cache, in KB", "256"),
    value(kInit, "SHAREDMEMLOCATION", "Preferred address of the shared memory area", ""),
    value(kInit, "SHAREDMEMSIZE", "Size of the shared memory area, in KB", "4096"),
    value(kInit, "TRACE", "Write a trace of engine calls", "FALSE"),
    node("\\SYSTEM\\", "FORMATS", "Display formats"),
    node("\\SYSTEM\\FORMATS\\", "DATE", "Date format"),
    value(kDate, "SEPARATOR", "Character between day, month and year", "-"),
    value(kDate, "MODE", "Order of the date parts: 0 MDY, 1 DMY, 2 YMD", "2"),
    value(kDate, "FOURDIGITYEAR", "Show years with four digits", "TRUE"),
    value(kDate, "YEARBIASED", "Add the century to two-digit years", "TRUE"),
    value(kDate, "LEADINGZEROM", "Show months below 10 with a leading zero", "TRUE"),
    value(kDate, "LEADINGZEROD", "Show days below 10 with a leading zero", "TRUE"),
    node("\\SYSTEM\\FORMATS\\", "TIME", "Time format"),
    value(kTime, "TWELVEHOUR", "Show times on a twelve-hour clock", "TRUE"),
    value(kTime, "AMSTRING", "Text after times before noon", "AM"),
    value(kTime, "PMSTRING", "Text after times after noon", "PM"),
    value(kTime, "SECONDS", "Show seconds", "TRUE"),
    value(kTime, "MILSECONDS", "Show milliseconds", "FALSE"),
    node("\\SYSTEM\\FORMATS\\", "NUMBER", "Number format"),
    value(kNumber, "DECIMALSEPARATOR", "Character before the decimal places", "."),
    value(kNumber, "THOUSANDSEPARATOR", "Character between groups of thousands", ","),
    value(kNumber, "DECIMALDIGITS", "Number of decimal places", "2"),
    value(kNumber, "LEADINGZERON", "Show a zero before the separator of numbers below 1", "TRUE"),
    node("\\", "DRIVERS", "Database drivers"),
    node("\\DRIVERS\\", "TABLE", "Table driver"),
    node("\\DRIVERS\\TABLE\\", "INIT", "Settings read when the driver starts"),
    value(kTableInit, "VERSION", "Version of the driver", "1.0"),
    value(kTableInit, "NET DIR", "Folder of the network control file", ""),
    value(kTableInit, "LANGDRIVER", "Language driver of new tables", "LATINTB0"),
    node("\\DRIVERS\\TABLE\\", "TABLE CREATE", "Settings for new tables"),
    value(kTableCreate, "LEVEL", "Table level of new tables", "2"),
    value(kTableCreate, "BLOCKSIZE", "Block size of new tables, in bytes", "4096"),
};

}  // namespace

// The span and the texts it leads to have static storage, so they stay valid for the whole run and
// the caller frees nothing.
std::span<const DefaultEntry> defaultConfiguration() { return kDefaults; }

}  // namespace enginelib
