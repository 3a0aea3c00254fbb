// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// UTF-8 read as the window reads it, and single-byte text to and from it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AnsiText.h"
#include "Utf8Text.h"

namespace {

// Checks the reading of UTF-8, one character at a time with DecodeUtf8 and whole texts with
// ValidUtf8, and the conversion between single-byte text and UTF-8. Tables pair input bytes with
// the expected result, in which kFFFD, the UTF-8 form of U+FFFD, marks each replaced byte. The
// single-byte tests run every byte value through fromAnsi and back through toAnsi, then try
// characters that have no such form.
const std::string kFFFD = "\xEF\xBF\xBD";

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::string text;  // as well-formed UTF-8
};

// Each byte that begins no well-formed sequence is one U+FFFD, the reading going on at
// the next byte; a byte-order mark is left out only where it opens the text.
TEST(ValidUtf8, ReplacesEachIllFormedByteAndKeepsEveryOtherCharacter) {
  // For example, E2 82 before "x" begins a three-byte sequence that never ends, so each of the two
  // bytes gives its own U+FFFD and "x" is read as itself. Texts with a NUL are built with an
  // explicit length, since a plain literal would end at it.
  const Utf8Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "MEMSIZE=16", "MEMSIZE=16"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"smallest and largest of each length",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"a noncharacter is a character", "\xEF\xB7\x90", "\xEF\xB7\x90"},
      {"a single-byte letter", "caf\xE9", "caf" + kFFFD},
      {"lone continuation bytes", "\x80\xBF", kFFFD + kFFFD},
      {"truncated at the end", "a\xE2\x82", "a" + kFFFD + kFFFD},
      {"truncated four bytes", "\xF0\x9F\x98", kFFFD + kFFFD + kFFFD},
      {"truncated before ASCII", "\xE2\x82x", kFFFD + kFFFD + "x"},
      {"truncated before another lead", "\xC3\xC3\xA9", kFFFD + "\xC3\xA9"},
      {"overlong NUL", "\xC0\x80", kFFFD + kFFFD},
      {"overlong two bytes", "\xC1\xBF", kFFFD + kFFFD},
      {"overlong three bytes", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", kFFFD + kFFFD + kFFFD + kFFFD},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF",
       std::string() + kFFFD + kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"no lead byte above F4", "\xF5\x80\xFE\xFF", kFFFD + kFFFD + kFFFD + kFFFD},
      {"a byte-order mark that opens the text", "\xEF\xBB\xBFx", "x"},
      {"only the first byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"a byte-order mark inside", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(platform::ValidUtf8(c.bytes), c.text) << c.what;
}

// The length tells the caller how far to move on. It also tells a replaced byte, of length 1, from
// a U+FFFD that really stands in the text, of length 3.
TEST(DecodeUtf8, GivesTheCharacterAndItsLengthOrOneByteOfU_FFFD) {
  const struct {
    std::string bytes;
    char32_t code;
    std::size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {std::string(1, '\0'), 0, 1},
      {"\xC3\xA9z", 0xE9, 2},
      {"\xEF\xBF\xBD", 0xFFFD, 3},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xF4\x90\x80\x80", 0xFFFD, 1},
      {"\xED\xA0\x80", 0xFFFD, 1},
      {"\xE0\x9F\xBF", 0xFFFD, 1},
      {"\xC3", 0xFFFD, 1},
  };
  // C3 A9 gives 3 * 64 + 0x29 = 0xE9 with length 2, and the "z" after it is left alone. E0 9F BF
  // would give 0x7FF, which fits in two bytes, so it is overlong and only its first byte is
  // consumed.
  for (const auto& c : cases) {
    const platform::Utf8Character character = platform::DecodeUtf8(c.bytes);
    EXPECT_EQ(character.code, c.code) << c.bytes;
    EXPECT_EQ(character.length, c.length) << c.bytes;
  }
}

TEST(AnsiText, EveryByteIsTheCharacterOfItsNumberBothWays) {
  std::string bytes;
  // The counter is an int because an unsigned char could never pass 0xFF and the loop would not
  // end.
  for (int byte = 0; byte <= 0xFF; ++byte) bytes.push_back(static_cast<char>(byte));
  const std::string text = platform::fromAnsi(bytes);
  EXPECT_EQ(text.substr(0, 0x80), bytes.substr(0, 0x80));
  // Byte 0x80 becomes U+0080 and not the euro sign it is in Windows-1252; from here on each byte
  // takes two bytes of UTF-8.
  EXPECT_EQ(text.substr(0x80, 4), "\xC2\x80\xC2\x81");
  EXPECT_EQ(text.substr(text.size() - 4), "\xC3\xBE\xC3\xBF");
  EXPECT_EQ(text.size(), 0x80 + 2 * 0x80u);
  EXPECT_EQ(platform::toAnsi(text), bytes);
}

// One character above U+00FF makes the whole conversion give no value, with no substitute put in
// its place. Empty text still converts, to an empty string. A leading byte-order mark is not
// dropped here as ValidUtf8 drops it, so it counts as U+FEFF and prevents the conversion.
TEST(AnsiText, TextWithACharacterAboveU_00FFHasNoSingleByteForm) {
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"empty", "", ""},
      {"U+00FF", "\xC3\xBF", "\xFF"},
      {"U+0100", "\xC4\x80", std::nullopt},
      {"U+20AC", "a\xE2\x82\xAC", std::nullopt},
      {"beyond U+FFFF", "\xF0\x9F\x98\x80", std::nullopt},
      {"U+FFFD itself", "\xEF\xBF\xBD", std::nullopt},
      {"an ill-formed byte, which reads as U+FFFD", "caf\xE9", std::nullopt},
      {"a byte-order mark", "\xEF\xBB\xBF", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::toAnsi(c.text), c.bytes) << c.what;
}

}  // namespace
