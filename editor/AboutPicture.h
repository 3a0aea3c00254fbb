// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The about box's picture, decoded from the JPEG bytes compiled into the program.
#pragma once

#include <QImage>
#include <cstddef>
#include <optional>

namespace editor {

// The largest width or height accepted; anything bigger is refused before any pixel
// memory is taken.
inline constexpr unsigned kMaxJpegSide = 8192;

// Decodes `size` bytes of JPEG data into an RGB image. Nothing when the bytes are not a
// complete, well-formed JPEG image (empty, truncated, damaged, oversized or of a colour
// model that cannot be shown as RGB); never ends the program.
std::optional<QImage> DecodeJpeg(const unsigned char* data, std::size_t size);

}  // namespace editor
