// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Utf8Text.h"

namespace platform {
namespace {

// Decodes, writes and repairs UTF-8. ValidUtf8 walks its input with DecodeUtf8, which takes the
// length and first bits from ReadLead and then adds the continuation bytes. A failed decode has
// length 1, so the walk moves forward even on bad input; well-formed sequences are copied as they
// are.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct LeadByte {
  std::size_t length;  // 0: no sequence starts with this byte
  char32_t bits;
  char32_t smallest;  // below this the sequence is an overlong form
};

LeadByte ReadLead(unsigned char byte) {
  if (byte < 0x80) return {1, byte, 0};
  // C0 and C1 could only start two-byte forms of codes below 0x80.
  if (byte < 0xC2) return {0, 0, 0};  // a continuation byte, or only overlong forms
  if (byte < 0xE0) return {2, byte & 0x1Fu, 0x80};
  if (byte < 0xF0) return {3, byte & 0x0Fu, 0x800};
  if (byte < 0xF5) return {4, byte & 0x07u, 0x10000};
  return {0, 0, 0};  // above U+10FFFF
}

}  // namespace

Utf8Character DecodeUtf8(std::string_view bytes) {
  const Utf8Character invalid{kReplacementCharacter, 1};
  const LeadByte lead = ReadLead(static_cast<unsigned char>(bytes.front()));
  if (lead.length == 0 || bytes.size() < lead.length) return invalid;
  char32_t code = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(byte)) return invalid;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // These can only be judged on the full code: E0 80 80 is overlong, ED A0 80 gives the surrogate
  // 0xD800, and F4 90 80 80 gives 0x110000.
  if (code < lead.smallest || surrogate || code > 0x10FFFF) return invalid;
  return {code, lead.length};
}

void AppendUtf8(std::string& text, char32_t code) {
  const auto byte = [&text](char32_t value) { text.push_back(static_cast<char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    // U+00E9 becomes C3 A9: the top bits go into the lead byte and the low six into the
    // continuation byte.
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

std::string ValidUtf8(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Character character = DecodeUtf8(bytes);
    // A U+FFFD really present in the input has length 3, so length 1 marks an ill-formed byte.
    if (character.code == kReplacementCharacter && character.length == 1)
      AppendUtf8(text, character.code);
    else
      text.append(bytes.substr(0, character.length));
    bytes.remove_prefix(character.length);
  }
  return text;
}

}  // namespace platform
