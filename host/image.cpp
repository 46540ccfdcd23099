/*
 * Owns the pixel memory of an image and keeps the PF_EffectWorld that describes it in step.
 * Constructors and assignments set the size, depth and lease first and then point the world at the
 * lease, through describe() or by taking over the other image's world. The free functions
 * translate a PixelDepth into the host's own constants and back.
 */
#include "host/image.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace qz::host {

std::size_t pixelSize(PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return sizeof(PF_Pixel8);
    case PixelDepth::U16: return sizeof(PF_Pixel16);
    case PixelDepth::F32: return sizeof(PF_PixelFloat);
  }
  return 0;
}

PF_PixelFormat pixelFormatOf(PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return PF_PixelFormat_ARGB32;
    case PixelDepth::U16: return PF_PixelFormat_ARGB64;
    case PixelDepth::F32: return PF_PixelFormat_ARGB128;
  }
  return PF_PixelFormat_INVALID;
}

AEGP_WorldType worldTypeOf(PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return AEGP_WorldType_8;
    case PixelDepth::U16: return AEGP_WorldType_16;
    case PixelDepth::F32: return AEGP_WorldType_32;
  }
  return AEGP_WorldType_NONE;
}

// On false, depth keeps the value the caller gave it.
bool depthFromWorldType(AEGP_WorldType type, PixelDepth& depth) {
  switch (type) {
    case AEGP_WorldType_8: depth = PixelDepth::U8; return true;
    case AEGP_WorldType_16: depth = PixelDepth::U16; return true;
    case AEGP_WorldType_32: depth = PixelDepth::F32; return true;
    default: return false;
  }
}

const char* depthName(PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return "8-bit";
    case PixelDepth::U16: return "16-bit";
    case PixelDepth::F32: return "32-bit float";
  }
  return "?";
}

namespace {

std::size_t rowBytesFor(int width, PixelDepth depth, int rowPadding) {
  if (width < 0) throw std::invalid_argument("image size must not be negative");
  const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelSize(depth) + static_cast<std::size_t>(rowPadding);
  // The host stores the row length in a signed 32-bit field, so 2147483647 bytes is the longest
  // row it can describe.
  if (rowBytes > 0x7fffffffu) throw std::length_error("image rows too long for the host");
  return rowBytes;
}

}  // namespace

// For 10 x 4 pixels at 8 bits with 24 bytes of padding, a row is 10 * 4 + 24 = 64 bytes and the
// image 64 * 4 + 64 + 16 = 336. The pixel watch in instance.cpp counts on the spare row.
std::size_t Image::bytesFor(int width, int height, PixelDepth depth, int rowPadding) {
  if (height < 0) throw std::invalid_argument("image size must not be negative");
  const std::size_t rowBytes = rowBytesFor(width, depth, rowPadding < 0 ? 0 : rowPadding);
  // One row more than needed keeps `data` valid for empty images too.
  return rowBytes * static_cast<std::size_t>(height) + rowBytes + 16;
}

Image::Image(int width, int height, PixelDepth depth, int rowPadding, Contents contents)
    : depth_(depth), rowPadding_(rowPadding < 0 ? 0 : rowPadding) {
  if (width < 0 || height < 0) throw std::invalid_argument("image size must not be negative");
  const std::size_t rowBytes = rowBytesFor(width, depth, rowPadding_);
  world_.width = width;
  world_.height = height;
  world_.rowbytes = static_cast<A_long>(rowBytes);
  size_ = bytesFor(width, height, depth, rowPadding_);
  bytes_ = blur::Lease(size_);
  if (contents == Contents::Zeroed) std::memset(data(), 0, size_);
  describe();
}

// The world copied from the other image still points at that image's pixels until describe()
// redirects it.
Image::Image(const Image& other)
    : depth_(other.depth_), rowPadding_(other.rowPadding_), bytes_(other.size_), size_(other.size_), world_(other.world_) {
  if (size_) std::memcpy(data(), other.data(), size_);
  describe();
}

// No describe() is needed: the world taken over already points into the lease that moves with it.
Image::Image(Image&& other) noexcept
    : depth_(other.depth_),
      rowPadding_(other.rowPadding_),
      bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)),
      world_(std::exchange(other.world_, PF_EffectWorld{})) {}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    depth_ = other.depth_;
    rowPadding_ = other.rowPadding_;
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    world_ = std::exchange(other.world_, PF_EffectWorld{});
  }
  return *this;
}

Image& Image::operator=(const Image& other) {
  if (this != &other) {
    // The new memory is obtained before any member changes, so a failed allocation leaves this
    // image as it was.
    blur::Lease bytes(other.size_);
    if (other.size_) std::memcpy(bytes.as<unsigned char>(), other.data(), other.size_);
    bytes_ = std::move(bytes);
    size_ = other.size_;
    depth_ = other.depth_;
    rowPadding_ = other.rowPadding_;
    world_ = other.world_;
    describe();
  }
  return *this;
}

// Must run whenever bytes_ is replaced by a different block, or plug-ins would be handed the old
// address.
void Image::describe() {
  world_.data = data();
  world_.world_flags = PF_WorldFlag_WRITEABLE | (depth_ == PixelDepth::U16 ? PF_WorldFlag_DEEP : 0);
  world_.extent_hint = {0, 0, world_.width, world_.height};
  world_.pix_aspect_ratio = {1, 1};
}

// Compares bytes, not numbers: at 32-bit float, 0.0 and -0.0 differ, while two NaNs with the same
// bits are equal.
bool Image::samePixels(const Image& other) const {
  if (width() != other.width() || height() != other.height() || depth_ != other.depth_) return false;
  const std::size_t n = static_cast<std::size_t>(width()) * pixelSize(depth_);
  for (int y = 0; y < height(); ++y)
    if (std::memcmp(rowData(y), other.rowData(y), n) != 0) return false;
  return true;
}

// The pixel must be of this image's depth, since pixelSize(depth_) bytes are read from it. Row
// padding is left alone.
void Image::fill(const void* pixel) {
  const std::size_t px = pixelSize(depth_);
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x) std::memcpy(rowData(y) + static_cast<std::size_t>(x) * px, pixel, px);
}

}  // namespace qz::host
