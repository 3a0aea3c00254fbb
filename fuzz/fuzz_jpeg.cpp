// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Any bytes as the about box's picture: nothing, or an RGB image of a sensible size.
// libjpeg itself is not instrumented, so the bytes are laid right before an inaccessible
// page: a read past their end stops the run at once.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QImage>

#include "AboutPicture.h"
#include "FuzzSupport.h"

using fuzzsupport::require;

namespace {

// A copy of the input that ends exactly where an inaccessible page begins.
class GuardedCopy {
 public:
  GuardedCopy(const std::uint8_t* data, std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t dataPages = (size + page - 1) / page;
    length_ = (dataPages + 1) * page;
    void* mapped =
        ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    require(mapped != MAP_FAILED, "memory for the input can be mapped");
    base_ = static_cast<unsigned char*>(mapped);
    require(::mprotect(base_ + dataPages * page, page, PROT_NONE) == 0,
            "the guard page can be set");
    bytes_ = base_ + dataPages * page - size;
    if (size > 0) std::memcpy(bytes_, data, size);
  }
  ~GuardedCopy() { ::munmap(base_, length_); }
  GuardedCopy(const GuardedCopy&) = delete;
  GuardedCopy& operator=(const GuardedCopy&) = delete;

  const unsigned char* bytes() const { return bytes_; }

 private:
  unsigned char* base_ = nullptr;
  std::size_t length_ = 0;
  unsigned char* bytes_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const GuardedCopy copy(data, size);
  const std::optional<QImage> image = editor::DecodeJpeg(copy.bytes(), size);
  if (!image) return 0;
  require(!image->isNull(), "a decoded image is not empty");
  require(image->width() > 0 && image->height() > 0, "a decoded image has a positive size");
  require(static_cast<unsigned>(image->width()) <= editor::kMaxJpegSide &&
              static_cast<unsigned>(image->height()) <= editor::kMaxJpegSide,
          "a decoded image is no larger than the largest side accepted");
  require(image->format() == QImage::Format_RGB888, "a decoded image is RGB");
  return 0;
}
