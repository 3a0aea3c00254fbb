// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Builds small ELF images by hand, for the classes and byte orders this machine's own
// files do not show.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Assembles an ELF file in a string, with sections given as name, contents and type. The builder
// fixes word size and byte order at construction, appends the contents and names while noting
// their offsets, then writes the section table and finally the header fields that point to it.
// Header fields it does not set stay zero. The offset accessors let a caller find a field in the
// finished image and overwrite it with put, for example to make a damaged file.
struct ElfSectionSpec {
  std::string name;
  std::string contents;
  std::uint32_t type = 1;  // SHT_PROGBITS
};

class ElfImageBuilder {
 public:
  ElfImageBuilder(bool is64, bool bigEndian) : is64_(is64), bigEndian_(bigEndian) {}

  // Header, each section's contents, the name table, then the section header table.
  std::string build(const std::vector<ElfSectionSpec>& sections) const {
    const std::size_t headerSize = is64_ ? 64 : 52;
    const std::size_t entrySize = is64_ ? 64 : 40;
    std::string image(headerSize, '\0');
    image.replace(0, 4,
                  "\x7F"
                  "ELF");
    image[4] = static_cast<char>(is64_ ? 2 : 1);
    image[5] = static_cast<char>(bigEndian_ ? 2 : 1);
    image[6] = 1;

    // Starts with a NUL so that name offset 0 is the empty name, which the null section at index 0
    // uses.
    std::string names(1, '\0');
    struct Placed {
      std::uint64_t name, type, offset, size;
    };
    std::vector<Placed> placed{{0, 0, 0, 0}};
    for (const ElfSectionSpec& section : sections) {
      placed.push_back({names.size(), section.type, image.size(), section.contents.size()});
      names += section.name + '\0';
      image += section.contents;
    }
    // The table holds its own name too, so its size is known only after that name is appended;
    // offset and size are set below. With a single section ".text", the names start at 1 and 7 and
    // the table is 17 bytes long.
    placed.push_back({names.size(), 3 /* SHT_STRTAB */, image.size() + 0, 0});
    names += std::string(".shstrtab") + '\0';
    placed.back().offset = image.size();
    placed.back().size = names.size();
    image += names;

    const std::uint64_t tableOffset = image.size();
    for (const Placed& p : placed) {
      std::string entry(entrySize, '\0');
      put(entry, 0, 4, p.name);
      put(entry, 4, 4, p.type);
      put(entry, is64_ ? 0x18 : 0x10, is64_ ? 8 : 4, p.offset);
      put(entry, is64_ ? 0x20 : 0x14, is64_ ? 8 : 4, p.size);
      image += entry;
    }
    put(image, is64_ ? 0x28 : 0x20, is64_ ? 8 : 4, tableOffset);
    put(image, is64_ ? 0x3A : 0x2E, 2, entrySize);
    put(image, is64_ ? 0x3C : 0x30, 2, placed.size());
    // The name table was placed last, so its index is the count less one.
    put(image, is64_ ? 0x3E : 0x32, 2, placed.size() - 1);
    return image;
  }

  // Overwrites the number of `width` bytes at `offset`, in this image's byte order.
  void put(std::string& image, std::size_t offset, unsigned width, std::uint64_t value) const {
    for (unsigned i = 0; i < width; ++i) {
      // Big-endian puts the highest byte first: 0x1234 in two bytes shifts by 8, then 0, giving 12
      // 34; little-endian gives 34 12.
      const unsigned shift = 8 * (bigEndian_ ? width - 1 - i : i);
      image[offset + i] = static_cast<char>(value >> shift & 0xFF);
    }
  }

  std::size_t shoffAt() const { return is64_ ? 0x28 : 0x20; }
  std::size_t shstrndxAt() const { return is64_ ? 0x3E : 0x32; }
  std::size_t shnumAt() const { return is64_ ? 0x3C : 0x30; }
  unsigned wordSize() const { return is64_ ? 8 : 4; }
  std::size_t entrySize() const { return is64_ ? 64 : 40; }
  std::size_t sectionOffsetAt() const { return is64_ ? 0x18 : 0x10; }
  std::size_t sectionSizeAt() const { return is64_ ? 0x20 : 0x14; }

 private:
  bool is64_;
  bool bigEndian_;
};
