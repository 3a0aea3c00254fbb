// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Every page of a store carries a checksum of its other bytes in its last eight bytes,
// SQLite's reserved space; the store's header counts those bytes at offset 20 (0 in a
// store made before checksums).
#pragma once

#include <string>

namespace enginelib {

// The bytes at the end of each page that hold its checksum.
constexpr int kChecksumBytes = 8;
// Where the header counts the reserved bytes of each page.
constexpr int kReserveByte = 20;

// Whether the last kChecksumBytes of the `size` bytes at `page` are the checksum of the rest.
bool checksumMatches(const unsigned char *page, int size);
// Writes the checksum of the `size` bytes at `page` into their last kChecksumBytes.
void writeChecksum(unsigned char *page, int size);

// Writes each page's checksum into the store image `bytes` of pages of `pageSize` bytes.
void stampPageChecksums(std::string &bytes, int pageSize);

}  // namespace enginelib
