/*
 * Holds the tree of settings that a newly made store starts with, as one constant table in which a
 * row is either a node or a value. Rows name their parent by its full path rather than by a
 * number, and the code that writes the store turns those paths into row ids as it goes down the
 * table. The order of the rows therefore matters twice: a node has to stand before whatever lies
 * below it, and entries are later listed in table order. Stores that already exist take nothing
 * from here.
 */
#include "DefaultConfiguration.h"

namespace standin {
namespace {

// `parent` is the full path of a node listed earlier, or a lone backslash for the top level. It is
// matched exactly, including case, when the store is written.
constexpr DefaultEntry node(std::string_view parent, std::string_view name,
                            std::string_view description) {
  return {parent, name, description, true, {}};
}

// Numbers and switches are given as text too, since the store has a single text column for values.
constexpr DefaultEntry value(std::string_view parent, std::string_view name,
                             std::string_view description, std::string_view text) {
  return {parent, name, description, false, text};
}

// The closing backslash belongs to the path. INIT below "\SYSTEM\" is registered as
// "\SYSTEM\INIT\", so a prefix without its last backslash would match no node and creation would
// stop with an exception.
constexpr const char *kInit = "\\SYSTEM\\INIT\\";
constexpr const char *kDate = "\\SYSTEM\\FORMATS\\DATE\\";
constexpr const char *kTime = "\\SYSTEM\\FORMATS\\TIME\\";
constexpr const char *kNumber = "\\SYSTEM\\FORMATS\\NUMBER\\";
constexpr const char *kParadoxInit = "\\DRIVERS\\PARADOX\\INIT\\";
constexpr const char *kParadoxCreate = "\\DRIVERS\\PARADOX\\TABLE CREATE\\";

// Positions are counted through the whole table, not afresh in each node: SYSTEM gets 0, INIT 1
// and its VERSION 2. A new row can go anywhere after its parent's row. Its texts must leave room
// for a NUL in the record's fields, because reading refuses a longer one as damage.
constexpr DefaultEntry kDefaults[] = {
    node("\\", "SYSTEM", "System-wide settings"),
    node("\\SYSTEM\\", "INIT", "Settings read when the engine starts"),
    value(kInit, "VERSION", "Version of the configuration", "4.0"),
    value(kInit, "AUTO ODBC", "Load ODBC data sources as aliases automatically", "FALSE"),
    value(kInit, "DEFAULT DRIVER", "Driver used for tables without an extension", "PARADOX"),
    value(kInit, "LANGDRIVER", "Default language driver", "DBWINUS0"),
    value(kInit, "LOCAL SHARE", "Share local tables with programs outside the engine", "FALSE"),
    value(kInit, "LOW MEMORY USAGE LIMIT", "Memory below 1 MB the engine may use, in KB", "32"),
    value(kInit, "MAXBUFSIZE", "Largest buffer cache, in KB", "2048"),
    value(kInit, "MAXFILEHANDLES", "Most file handles the engine may use", "48"),
    value(kInit, "MEMSIZE", "Largest memory the engine may use, in MB", "16"),
    value(kInit, "MINBUFSIZE", "Smallest buffer cache, in KB", "128"),
    value(kInit, "SHAREDMEMLOCATION", "Preferred address of the shared memory area", ""),
    value(kInit, "SHAREDMEMSIZE", "Size of the shared memory area, in KB", "2048"),
    value(kInit, "SYSFLAGS", "Internal flags", "0"),
    node("\\SYSTEM\\", "FORMATS", "Display formats"),
    node("\\SYSTEM\\FORMATS\\", "DATE", "Date format"),
    value(kDate, "SEPARATOR", "Character between day, month and year", "/"),
    value(kDate, "MODE", "Order of the date parts: 0 MDY, 1 DMY, 2 YMD", "0"),
    value(kDate, "FOURDIGITYEAR", "Show years with four digits", "FALSE"),
    value(kDate, "YEARBIASED", "Add the century to two-digit years", "TRUE"),
    value(kDate, "LEADINGZEROM", "Show months below 10 with a leading zero", "FALSE"),
    value(kDate, "LEADINGZEROD", "Show days below 10 with a leading zero", "FALSE"),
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
    node("\\DRIVERS\\", "PARADOX", "Paradox driver"),
    node("\\DRIVERS\\PARADOX\\", "INIT", "Settings read when the driver starts"),
    value(kParadoxInit, "VERSION", "Version of the driver", "4.0"),
    value(kParadoxInit, "TYPE", "Kind of driver", "FILE"),
    value(kParadoxInit, "NET DIR", "Folder of the network control file", ""),
    value(kParadoxInit, "LANGDRIVER", "Language driver of new tables", "ascii"),
    node("\\DRIVERS\\PARADOX\\", "TABLE CREATE", "Settings for new tables"),
    value(kParadoxCreate, "LEVEL", "Table level of new tables", "4"),
    value(kParadoxCreate, "BLOCK SIZE", "Block size of new tables, in bytes", "2048"),
    value(kParadoxCreate, "FILL FACTOR", "Percentage of a block filled before a new one", "95"),
    value(kParadoxCreate, "STRICTINTEGRTY", "Refuse changes from programs without integrity checks",
          "TRUE"),
};

}  // namespace

// The span stays valid for the whole run, as the table and its texts have static storage.
std::span<const DefaultEntry> defaultConfiguration() { return kDefaults; }

}  // namespace standin
