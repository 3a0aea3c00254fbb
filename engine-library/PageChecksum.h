// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Every page of a store carries, in SQLite's reserved space at its end, its own page number
// and a checksum of everything before the checksum seeded with that number, so that a page
// damaged in place and a whole page copied to another place both fail the check. The store's
// header counts the reserved bytes at offset 20: kReservedBytes in a store of this engine,
// kEarlierReservedBytes in one made by the engine before (a checksum of the page's bytes
// alone), 0 in one made before checksums.
#pragma once

#include <cstdint>
#include <string>

namespace enginelib {

// The reserved bytes of each page: the page number (4 bytes, big-endian), then the checksum.
constexpr int kReservedBytes = 12;
constexpr int kChecksumBytes = 8;
// The reserved bytes of a store made by the engine before: the checksum alone.
constexpr int kEarlierReservedBytes = 8;
// Where the header counts the reserved bytes of each page.
constexpr int kReserveByte = 20;

// How a store's pages are checked, as its first page tells.
enum class PageFormat { Numbered, Earlier, Unchecked };

// Whether the `size` bytes at `page`, page `number` (from 1) of its file, are intact.
bool pageIsIntact(const unsigned char *page, int size, std::uint32_t number, PageFormat format);
// Writes the page number and the checksum into the reserved bytes of page `number`.
void stampPage(unsigned char *page, int size, std::uint32_t number);

// Stamps every page of the store image `bytes` of pages of `pageSize` bytes.
void stampPages(std::string &bytes, int pageSize);

}  // namespace enginelib
