// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StatusCatalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "LinkStatuses.h"

namespace dbe {
namespace {

// The action shared by rows whose failure the user cannot cure, such as a call on a cursor that is
// not open or a change through a read-only cursor. Being a constant expression, it can stand in
// the constexpr table below. NOT_LOADED does not use it, because its advice depends on whether the
// cause names a file. The adjacent literals join into one sentence, so the space that ends the
// first piece must stay.
constexpr const char* kReport =
    "This is a fault of the program, not of the installation: report it with the steps that "
    "led to it.";

// The texts are plain sentences that the manual pages also hold line for line: no line
// starts with a full stop or an apostrophe, and none holds a backslash.
constexpr std::array kStatuses = {
    StatusRow{kStatusLibraryNotFound, "LIBRARY_NOT_FOUND",
              "The engine library DBE32.DLL is in none of the folders that DLLPATH in the "
              "installation record names, and the system's library search did not load it.",
              "Check that the engine library is installed and that DLLPATH names its folder by "
              "an absolute path; reinstall the package when the file is gone."},
    StatusRow{kStatusLibraryLoadFailed, "LIBRARY_LOAD_FAILED",
              "The engine library was found but could not be loaded: it is damaged or "
              "unreadable, built for another machine, or a library it needs is missing.",
              "Read the loader's message given as the cause; reinstall the package, or install "
              "the library it names."},
    StatusRow{kStatusOutOfMemory, "NO_MEMORY", "Memory ran out.",
              "Close other programs or raise the memory limit of the process, then try again."},
    StatusRow{kStatusTooManyStarts, "TOO_MANY_STARTS",
              "The engine was started 65535 times without being stopped.",
              "End the program and start it again."},
    StatusRow{kStatusNotLoaded, "NOT_LOADED",
              "An engine operation was called while no engine library was loaded, or the file "
              "loaded as the engine library does not export it (the cause names the file and "
              "the operation).",
              "When the cause names a file, reinstall the package, so that DBE32.DLL is the "
              "engine library again; without one, this is a fault of the program: report it "
              "with the steps that led to it."},
    StatusRow{kStatusNoEntryPoint, "NO_ENTRY_POINT",
              "The file loaded as the engine library (the cause names it) does not export "
              "DbiInitFn: it is not this engine's library.",
              "Reinstall the package, so that DBE32.DLL is the engine library again."},
    StatusRow{DBIERR_STORE_NO_REGISTRY, "STORE_NO_REGISTRY",
              "The installation record (machine.reg) is missing, unreadable or not a registry "
              "file, or its CONFIGFILE01 is missing or not an absolute path.",
              "Restore the installation record, for example by reinstalling the package; "
              "CONFIGFILE01 must name the configuration store by an absolute path."},
    StatusRow{DBIERR_STORE_UNREADABLE, "STORE_UNREADABLE",
              "The configuration store cannot be opened or read, or it is missing and cannot "
              "be made (its folder is missing or you may not write there).",
              "Check that the store's folder exists and that you may read the store; while "
              "there is no store, start the program once as root or as a member of the store's "
              "group, which makes the default store."},
    StatusRow{DBIERR_STORE_DAMAGED, "STORE_DAMAGED",
              "The configuration store is not a valid store: its file is damaged or is some "
              "other file.",
              "Restore the store from a backup, or move it aside so that the next start makes "
              "a default store."},
    StatusRow{DBIERR_STORE_READONLY, "STORE_READONLY",
              "You may view the configuration but not change it: the configuration store "
              "cannot be written by you, or polkit did not authorize the change.",
              "Ask an administrator to make the change, or to add you to the group "
              "ravelstone; or authorize the change with an administrator's password when "
              "polkit asks for it."},
    StatusRow{DBIERR_STORE_BUSY, "STORE_BUSY",
              "Another process held the configuration store longer than 5 seconds.",
              "Try again when the other program has finished its change."},
    StatusRow{DBIERR_NODE_NOT_FOUND, "NODE_NOT_FOUND",
              "The configuration store holds no node by the path asked for.",
              "Move the store aside so that the next start makes a default store, then set the "
              "values again."},
    StatusRow{DBIERR_INVALID_HANDLE, "INVALID_HANDLE",
              "An engine operation named a cursor that is not open.", kReport},
    StatusRow{DBIERR_NOT_INITIALIZED, "NOT_INITIALIZED",
              "An engine operation was called before the engine was started.", kReport},
    StatusRow{DBIERR_BAD_VERSION, "BAD_VERSION",
              "The engine library does not speak the interface version the program asks for.",
              "Install the engine library that came with the program."},
    StatusRow{DBIERR_NO_CURRENT_RECORD, "NO_CURRENT_RECORD",
              "A change named no current entry: the entry has gone from the store, or no entry "
              "was fetched.",
              "Try again; when it recurs, another program is removing entries from the store."},
    StatusRow{DBIERR_INVALID_PARAM, "INVALID_PARAM",
              "The engine was called with a null pointer, an unknown mode or a text without "
              "its end.",
              kReport},
    StatusRow{DBIERR_STORE_IO, "STORE_IO",
              "The configuration store could not be written durably: the change was not "
              "stored.",
              "Check that the store's file system has room and is writable, then try again."},
    StatusRow{DBIERR_READONLY_CURSOR, "READONLY_CURSOR",
              "A change was made through a cursor opened for reading.", kReport},
    StatusRow{DBIERR_NOT_A_VALUE, "NOT_A_VALUE",
              "A change was made to an entry that is a node, not a value.",
              "Move the store aside so that the next start makes a default store, then set the "
              "values again."},
    StatusRow{DBIERR_STORE_FOREIGN_FILE, "STORE_FOREIGN_FILE",
              "A file at one of the store's names (the store, its journal or its queue file) is "
              "not the engine's own: a link, not a regular file, a file with more than one name, "
              "or one of another owner, group or mode.",
              "Ask the administrator to move that file aside; root's next use of the engine makes "
              "it again as the engine's own, nothing written through it."},
    StatusRow{DBIERR_STORE_CHANGED, "STORE_CHANGED",
              "A value this change sets was changed by another program after this one read it: "
              "the whole change was refused and nothing of it stored.",
              "Read the value again (the history names who changed it and when), then make the "
              "change again if it is still wanted."},
    StatusRow{DBIERR_SERVICE_UNREACHABLE, "SERVICE_UNREACHABLE",
              "The configuration service that applies every change cannot be reached, and this "
              "program may not apply the change itself.",
              "Check that the system bus is running and that the package is installed whole (its "
              "configuration service among it), then try again; or make the change as root."},
    StatusRow{DBIERR_INTERNAL, "INTERNAL", "An unexpected failure inside the engine library.",
              kReport},
};

}  // namespace

// The span views the table itself and copies nothing. The table has static storage, so the span
// and the texts its rows point to stay valid until the program ends, and a caller may keep them.
std::span<const StatusRow> StatusCatalogue() { return kStatuses; }

// Gives a pointer into the static table, so the caller must not free it and may keep it. Statuses
// can come from the engine library as well as from this program, so a code without a row is an
// ordinary result and callers have to test for nullptr, as StatusExplanation does.
const StatusRow* FindStatus(std::uint16_t code) {
  // A linear search from the front, so the look-up does not depend on the rows being sorted. If
  // two rows had the same code, the earlier one would win and the later one would never be found
  // here.
  const auto row = std::find_if(kStatuses.begin(), kStatuses.end(),
                                [code](const StatusRow& r) { return r.code == code; });
  // The end iterator refers to no row, so it is tested before it is dereferenced. Taking the
  // address of the dereferenced iterator gives a plain pointer whatever type the library uses for
  // array iterators.
  return row == kStatuses.end() ? nullptr : &*row;
}

// Works for any 16-bit value, whether or not the table knows it, so a status without a row can
// still be quoted.
std::string StatusCode(std::uint16_t code) {
  // The longest result is the dollar sign, four digits and the terminating NUL, 6 bytes in all, so
  // 8 are enough for every 16-bit code.
  char text[8];
  // The precision pads with zeros to four upper-case digits: 0x2A06 gives "$2A06" and 0x3E gives
  // "$003E". The cast supplies the unsigned int that the X conversion expects, since a 16-bit
  // argument would otherwise be promoted to int.
  std::snprintf(text, sizeof text, "$%.4X", static_cast<unsigned>(code));
  return text;
}

// EDBEngineError::detail() builds its text here. For 0x2502 with an empty cause the result is
// "$2502 TOO_MANY_STARTS: The engine was started 65535 times without being stopped.", then a line
// "What to do: End the program and start it again."
std::string StatusExplanation(std::uint16_t code, const std::string& cause) {
  // Looked up once; the same pointer decides both the wording of the first line and whether there
  // is advice at the end.
  const StatusRow* row = FindStatus(code);
  // The parentheses around the choice are needed, because + binds tighter than ?: and the
  // condition would otherwise take in the code text. Each branch starts from a std::string so that
  // the character pointers are appended as text. An unlisted status has no name, so its colon
  // follows the code directly.
  std::string text =
      StatusCode(code) + (row ? std::string(" ") + row->name + ": " + row->meaning
                              : std::string(": a status this program does not know."));
  // Added for unlisted statuses too, where the cause is the only further information there is. The
  // line break comes before each added line, so the text never ends in one.
  if (!cause.empty()) text += "\nCause: " + cause;
  // Only a row has advice to give, so an unlisted status ends after its first line or its cause.
  if (row) text += std::string("\nWhat to do: ") + row->action;
  return text;
}

}  // namespace dbe
