// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "PageChecksum.h"

#include <cstdint>
#include <cstring>

namespace enginelib {
namespace {

// FNV-1a over 64-bit words: each step is one-to-one in both the state and the word, so
// any damage confined to one word changes the result.
std::uint64_t checksum(const unsigned char *page, int size) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  const int covered = size - kChecksumBytes;
  for (int at = 0; at < covered; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, page + at, sizeof word);
    hash = (hash ^ word) * 0x100000001b3u;
  }
  return hash;
}

}  // namespace

bool checksumMatches(const unsigned char *page, int size) {
  const std::uint64_t sum = checksum(page, size);
  return std::memcmp(&sum, page + size - kChecksumBytes, kChecksumBytes) == 0;
}

void writeChecksum(unsigned char *page, int size) {
  const std::uint64_t sum = checksum(page, size);
  std::memcpy(page + size - kChecksumBytes, &sum, kChecksumBytes);
}

void stampPageChecksums(std::string &bytes, int pageSize) {
  for (std::size_t at = 0; at + static_cast<std::size_t>(pageSize) <= bytes.size(); at += pageSize)
    writeChecksum(reinterpret_cast<unsigned char *>(bytes.data() + at), pageSize);
}

}  // namespace enginelib
