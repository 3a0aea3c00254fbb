// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "CheckedFiles.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "EngineFailure.h"
#include "PageChecksum.h"
#include "StoreFiles.h"

namespace enginelib {
namespace {

constexpr const char *kVfsName = "ravelstone-checked";

// A read or write of one whole page: SQLite's page sizes are powers of two from 512.
bool isWholePage(int amount, sqlite3_int64 offset) {
  return amount >= 512 && (amount & (amount - 1)) == 0 && offset % amount == 0;
}

// What the first page says about the pages of its file: how they are checked, or that it
// is damaged itself.
std::optional<PageFormat> formatOfFirstPage(const unsigned char *page, int size) {
  PageFormat format = PageFormat::Unchecked;
  if (page[kReserveByte] == kReservedBytes) {
    format = PageFormat::Numbered;
  } else if (page[kReserveByte] == kEarlierReservedBytes) {
    format = PageFormat::Earlier;
  } else if (page[kReserveByte] != 0) {
    return std::nullopt;
  } else {
    // No reserved bytes: a store made before checksums, unless the page is one of ours
    // whose count of reserved bytes alone was damaged.
    std::string copy(reinterpret_cast<const char *>(page), static_cast<std::size_t>(size));
    copy[kReserveByte] = static_cast<char>(kReservedBytes);
    const auto *bytes = reinterpret_cast<const unsigned char *>(copy.data());
    if (pageIsIntact(bytes, size, 1, PageFormat::Numbered)) return std::nullopt;
    return PageFormat::Unchecked;
  }
  if (!pageIsIntact(page, size, 1, format)) return std::nullopt;
  return format;
}

std::uint32_t pageNumber(int amount, sqlite3_int64 offset) {
  return static_cast<std::uint32_t>(offset / amount + 1);
}

sqlite3_vfs *systemVfs = nullptr;

struct CheckedFile {
  sqlite3_file base;
  sqlite3_file *real;  // the system layer's file, kept right after this one
  bool mainDatabase;
  PageFormat format;  // known from the first page
};

CheckedFile *checked(sqlite3_file *file) { return reinterpret_cast<CheckedFile *>(file); }

int checkedClose(sqlite3_file *file) {
  auto *self = checked(file);
  const int rc = self->real->pMethods->xClose(self->real);
  self->real->pMethods = nullptr;
  return rc;
}

int checkedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
  auto *self = checked(file);
  const int rc = self->real->pMethods->xRead(self->real, buffer, amount, offset);
  if (!self->mainDatabase || !isWholePage(amount, offset)) return rc;
  // A page cut short is damage, never a page of zeros: the store is always written whole.
  if (rc == SQLITE_IOERR_SHORT_READ) return SQLITE_IOERR_DATA;
  if (rc != SQLITE_OK) return rc;
  auto *page = static_cast<unsigned char *>(buffer);
  if (offset == 0) {
    const auto format = formatOfFirstPage(page, amount);
    if (!format) return SQLITE_IOERR_DATA;
    self->format = *format;
    return SQLITE_OK;
  }
  return pageIsIntact(page, amount, pageNumber(amount, offset), self->format) ? SQLITE_OK
                                                                              : SQLITE_IOERR_DATA;
}

int checkedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
  auto *self = checked(file);
  if (self->mainDatabase && isWholePage(amount, offset)) {
    // The page is SQLite's own copy, whose reserved bytes are the file layer's to fill;
    // the copy kept in its cache then holds what the file holds.
    auto *page = static_cast<unsigned char *>(const_cast<void *>(buffer));
    if (offset == 0) {
      self->format = page[kReserveByte] == kReservedBytes          ? PageFormat::Numbered
                     : page[kReserveByte] == kEarlierReservedBytes ? PageFormat::Earlier
                                                                   : PageFormat::Unchecked;
    }
    // Only this engine's own format is ever written; the others are read to be converted.
    if (self->format == PageFormat::Numbered) stampPage(page, amount, pageNumber(amount, offset));
  }
  return self->real->pMethods->xWrite(self->real, buffer, amount, offset);
}

int checkedTruncate(sqlite3_file *file, sqlite3_int64 size) {
  return checked(file)->real->pMethods->xTruncate(checked(file)->real, size);
}
int checkedSync(sqlite3_file *file, int flags) {
  return checked(file)->real->pMethods->xSync(checked(file)->real, flags);
}
int checkedFileSize(sqlite3_file *file, sqlite3_int64 *size) {
  return checked(file)->real->pMethods->xFileSize(checked(file)->real, size);
}
int checkedLock(sqlite3_file *file, int level) {
  return checked(file)->real->pMethods->xLock(checked(file)->real, level);
}
int checkedUnlock(sqlite3_file *file, int level) {
  return checked(file)->real->pMethods->xUnlock(checked(file)->real, level);
}
int checkedCheckReservedLock(sqlite3_file *file, int *held) {
  return checked(file)->real->pMethods->xCheckReservedLock(checked(file)->real, held);
}
int checkedFileControl(sqlite3_file *file, int op, void *argument) {
  return checked(file)->real->pMethods->xFileControl(checked(file)->real, op, argument);
}
int checkedSectorSize(sqlite3_file *file) {
  return checked(file)->real->pMethods->xSectorSize(checked(file)->real);
}
int checkedDeviceCharacteristics(sqlite3_file *file) {
  return checked(file)->real->pMethods->xDeviceCharacteristics(checked(file)->real);
}
int checkedShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **map) {
  return checked(file)->real->pMethods->xShmMap(checked(file)->real, region, size, extend, map);
}
int checkedShmLock(sqlite3_file *file, int offset, int count, int flags) {
  return checked(file)->real->pMethods->xShmLock(checked(file)->real, offset, count, flags);
}
void checkedShmBarrier(sqlite3_file *file) {
  checked(file)->real->pMethods->xShmBarrier(checked(file)->real);
}
int checkedShmUnmap(sqlite3_file *file, int deleteFlag) {
  return checked(file)->real->pMethods->xShmUnmap(checked(file)->real, deleteFlag);
}
// No page is ever mapped: every page comes through checkedRead.
int checkedFetch(sqlite3_file *, sqlite3_int64, int, void **page) {
  *page = nullptr;
  return SQLITE_OK;
}
int checkedUnfetch(sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; }

const sqlite3_io_methods checkedMethods = {
    3,
    checkedClose,
    checkedRead,
    checkedWrite,
    checkedTruncate,
    checkedSync,
    checkedFileSize,
    checkedLock,
    checkedUnlock,
    checkedCheckReservedLock,
    checkedFileControl,
    checkedSectorSize,
    checkedDeviceCharacteristics,
    checkedShmMap,
    checkedShmLock,
    checkedShmBarrier,
    checkedShmUnmap,
    checkedFetch,
    checkedUnfetch,
};

int checkedOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags,
                int *outFlags) {
  auto *self = checked(file);
  self->base.pMethods = nullptr;
  self->real = reinterpret_cast<sqlite3_file *>(self + 1);
  self->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  self->format = PageFormat::Unchecked;
  // The store and its journal are refused unless they are plain files: no link followed,
  // no FIFO waited on. The engine checks their owner and mode before SQLite opens them.
  if (name != nullptr && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) != 0 &&
      !isPlainFileOrMissing(name))
    return SQLITE_CANTOPEN;
  // The journal is made by the store's owner, with the store's mode, and kept: SQLite
  // never makes it, and so never syncs the folder for it at each commit.
  if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) flags &= ~SQLITE_OPEN_CREATE;
  const int rc = systemVfs->xOpen(systemVfs, name, self->real, flags, outFlags);
  if (self->real->pMethods != nullptr) self->base.pMethods = &checkedMethods;
  return rc;
}

sqlite3_vfs checkedVfs;

// Released at the library's unloading: SQLite may stay loaded in the process (another
// user of it), and must not keep a layer whose code is gone.
struct Registration {
  ~Registration() {
    if (systemVfs != nullptr) sqlite3_vfs_unregister(&checkedVfs);
  }
} registration;

void registerVfs() {
  systemVfs = sqlite3_vfs_find(nullptr);
  if (systemVfs == nullptr) return;
  checkedVfs = *systemVfs;
  checkedVfs.iVersion = systemVfs->iVersion;
  checkedVfs.zName = kVfsName;
  checkedVfs.pNext = nullptr;
  // The system layer's file follows ours, aligned as ours is.
  checkedVfs.szOsFile = static_cast<int>(sizeof(CheckedFile)) + systemVfs->szOsFile;
  checkedVfs.xOpen = checkedOpen;
  sqlite3_vfs_register(&checkedVfs, 0);
}

}  // namespace

const char *checkedFilesVfs() {
  static std::once_flag registered;
  std::call_once(registered, registerVfs);
  if (systemVfs == nullptr) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  return kVfsName;
}

bool pagesAreNumbered(sqlite3 *db) {
  sqlite3_file *file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods != &checkedMethods)
    return false;
  return checked(file)->format == PageFormat::Numbered;
}

}  // namespace enginelib
