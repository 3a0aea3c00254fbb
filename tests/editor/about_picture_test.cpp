// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Decoding the about box's picture from bytes that may be anything.
#include "AboutPicture.h"
#include "Embedded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace editor {
namespace {

// Copies the embedded array, so that the cases below can cut or patch the bytes while the
// program's own picture stays whole.
std::vector<unsigned char> realPicture() {
  return {resources::kAboutPicture, resources::kAboutPicture + resources::kAboutPictureSize};
}

TEST(DecodeJpeg, DecodesTheProgramsPicture) {
  const std::optional<QImage> image =
      DecodeJpeg(resources::kAboutPicture, resources::kAboutPictureSize);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(190, 71));
  EXPECT_FALSE(image->hasAlphaChannel());
}

// The start-of-frame segment's height and width, patched to sizes beyond the limit.
std::vector<unsigned char> withFrameSize(std::vector<unsigned char> bytes, unsigned height,
                                         unsigned width) {
  // The bound keeps at + 8, the last byte patched, inside the vector, and an empty vector skips
  // the loop. After the two marker bytes come a two-byte length and one precision byte, so the
  // height starts at offset 5 and the width at 7, each high byte first: 190 is stored as 0x00
  // 0xBE.
  for (std::size_t at = 0; at + 8 < bytes.size(); ++at) {
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
      bytes[at + 5] = static_cast<unsigned char>(height >> 8);
      bytes[at + 6] = static_cast<unsigned char>(height);
      bytes[at + 7] = static_cast<unsigned char>(width >> 8);
      bytes[at + 8] = static_cast<unsigned char>(width);
      return bytes;
    }
  }
  ADD_FAILURE() << "no start-of-frame segment";
  return bytes;
}

TEST(DecodeJpeg, GivesNothingForBytesThatAreNoCompleteImage) {
  const std::vector<unsigned char> real = realPicture();
  std::vector<unsigned char> garbage(real.size());
  // A fixed pattern (11, 48, 85, ...) makes a failure repeat the same way on each run. As 37 is
  // odd, all 256 byte values occur before the pattern starts over.
  for (std::size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<unsigned char>(i * 37 + 11);
  std::vector<unsigned char> headerThenGarbage = garbage;
  std::copy_n(real.begin(), 2, headerThenGarbage.begin());
  std::vector<unsigned char> scrambledData = real;
  // The last two bytes, the end marker, are left as they are, so the refusal has to come from the
  // damaged data and not from a missing end.
  for (std::size_t i = scrambledData.size() / 2; i < scrambledData.size() - 2; ++i) {
    scrambledData[i] = 0xFF;
  }

  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"marker only", {0xFF, 0xD8}},
      {"half the file", {real.begin(), real.begin() + real.size() / 2}},
      {"all but the end marker", {real.begin(), real.end() - 2}},
      {"garbage", garbage},
      {"start marker then garbage", headerThenGarbage},
      {"damaged scan data", scrambledData},
      {"too wide", withFrameSize(real, 71, kMaxJpegSide + 1)},
      {"far too large", withFrameSize(real, 0xFFFF, 0xFFFF)},
      {"no height", withFrameSize(real, 0, 190)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(DecodeJpeg(c.bytes.data(), c.bytes.size()).has_value()) << c.what;
  }
  // Passes a pointer that is certainly null; data() of the empty vector above may or may not be.
  EXPECT_FALSE(DecodeJpeg(nullptr, 0).has_value());
}

}  // namespace
}  // namespace editor
