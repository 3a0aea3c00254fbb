// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "PageChecksum.h"

#include <cstring>

namespace enginelib {
namespace {

// FNV-1a over 64-bit words: each step is one-to-one in both the state and the word, so
// any damage confined to one word changes the result.
std::uint64_t checksum(const unsigned char *page, int covered, std::uint64_t seed) {
  std::uint64_t hash = 0xcbf29ce484222325u ^ seed;
  for (int at = 0; at < covered; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, page + at, sizeof word);
    hash = (hash ^ word) * 0x100000001b3u;
  }
  return hash;
}

// Seeded with the page's number, so that the same bytes at another place do not match.
std::uint64_t numberedChecksum(const unsigned char *page, int size, std::uint32_t number) {
  return checksum(page, size - kChecksumBytes, std::uint64_t{number} * 0x9e3779b97f4a7c15u);
}

std::uint32_t storedNumber(const unsigned char *page, int size) {
  const unsigned char *at = page + size - kReservedBytes;
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

bool sumMatches(std::uint64_t sum, const unsigned char *page, int size) {
  return std::memcmp(&sum, page + size - kChecksumBytes, kChecksumBytes) == 0;
}

}  // namespace

bool pageIsIntact(const unsigned char *page, int size, std::uint32_t number, PageFormat format) {
  switch (format) {
    case PageFormat::Numbered:
      return storedNumber(page, size) == number &&
             sumMatches(numberedChecksum(page, size, number), page, size);
    case PageFormat::Earlier:
      return sumMatches(checksum(page, size - kChecksumBytes, 0), page, size);
    case PageFormat::Unchecked:
      return true;
  }
  return false;
}

void stampPage(unsigned char *page, int size, std::uint32_t number) {
  unsigned char *at = page + size - kReservedBytes;
  at[0] = static_cast<unsigned char>(number >> 24);
  at[1] = static_cast<unsigned char>(number >> 16);
  at[2] = static_cast<unsigned char>(number >> 8);
  at[3] = static_cast<unsigned char>(number);
  const std::uint64_t sum = numberedChecksum(page, size, number);
  std::memcpy(page + size - kChecksumBytes, &sum, kChecksumBytes);
}

void stampPages(std::string &bytes, int pageSize) {
  std::uint32_t number = 1;
  for (std::size_t at = 0; at + static_cast<std::size_t>(pageSize) <= bytes.size();
       at += static_cast<std::size_t>(pageSize))
    stampPage(reinterpret_cast<unsigned char *>(bytes.data() + at), pageSize, number++);
}

}  // namespace enginelib
