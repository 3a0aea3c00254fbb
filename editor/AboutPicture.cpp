// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AboutPicture.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <limits>

#include <jpeglib.h>

namespace editor {
namespace {

// libjpeg reports a fatal error by calling error_exit, which by default ends the
// process; ours jumps back to the decoder instead. Warnings (damaged or truncated data
// that libjpeg would patch over) are treated the same way, so only a clean image counts.
struct JumpingErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

void jumpBackOnWarning(j_common_ptr info, int level) {
  if (level < 0) jumpBack(info);
}

void stayQuiet(j_common_ptr) {}

// Owns one decompression object for the duration of a decode.
class Decompressor {
 public:
  Decompressor() {
    info_.err = jpeg_std_error(&errors_.base);
    errors_.base.error_exit = jumpBack;
    errors_.base.emit_message = jumpBackOnWarning;
    errors_.base.output_message = stayQuiet;
    jpeg_create_decompress(&info_);
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct& info() { return info_; }
  std::jmp_buf& jump() { return errors_.jump; }

 private:
  JumpingErrorManager errors_{};
  jpeg_decompress_struct info_{};
};

bool acceptableSize(JDIMENSION width, JDIMENSION height) {
  return width > 0 && height > 0 && width <= kMaxJpegSide && height <= kMaxJpegSide;
}

// Runs the libjpeg calls; on any libjpeg error control comes back through the
// setjmp below with `image` left null. Every C++ object lives outside this frame's
// jump range, so the jump skips no destructor.
void decodeInto(Decompressor& decompressor, const unsigned char* data, std::size_t size,
                QImage& image) {
  jpeg_decompress_struct& info = decompressor.info();
  if (setjmp(decompressor.jump()) != 0) {
    image = QImage();
    return;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return;
  if (!acceptableSize(info.image_width, info.image_height)) return;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || !acceptableSize(info.output_width, info.output_height)) {
    return;
  }
  image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
  if (image.isNull()) return;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      image = QImage();
      return;
    }
  }
  jpeg_finish_decompress(&info);
}

}  // namespace

std::optional<QImage> DecodeJpeg(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size == 0 || size > std::numeric_limits<unsigned long>::max()) {
    return std::nullopt;
  }
  QImage image;
  {
    Decompressor decompressor;
    decodeInto(decompressor, data, size, image);
  }
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace editor
