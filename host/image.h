// An image the host owns: straight ARGB pixels with padded rows, described to
// plug-ins as a PF_EffectWorld.
#pragma once

#include <cstddef>

#include "frame/host_api.h"
#include "host/blur/memory.h"
#include "host/blur/pixels.h"

namespace qz::host {

enum class PixelDepth { U8 = 8, U16 = 16, F32 = 32 };

std::size_t pixelSize(PixelDepth depth);
PF_PixelFormat pixelFormatOf(PixelDepth depth);
AEGP_WorldType worldTypeOf(PixelDepth depth);
bool depthFromWorldType(AEGP_WorldType type, PixelDepth& depth);
const char* depthName(PixelDepth depth);

class Image {
 public:
  // Rows are `rowPadding` bytes longer than their pixels, so code that assumes
  // packed rows reads the wrong pixels.
  static constexpr int kDefaultRowPadding = 24;

  // What a new image holds. Scratch worlds are `Unset`: plug-ins clear them
  // themselves, and clearing megabytes on every request would be wasted.
  enum class Contents { Zeroed, Unset };

  // The bytes an image of this size holds: its padded rows and one spare row.
  // Throws std::length_error for rows longer than the host can describe.
  static std::size_t bytesFor(int width, int height, PixelDepth depth, int rowPadding = kDefaultRowPadding);

  Image() : Image(0, 0, PixelDepth::U8) {}
  Image(int width, int height, PixelDepth depth, int rowPadding = kDefaultRowPadding,
        Contents contents = Contents::Zeroed);
  Image(const Image& other);
  Image& operator=(const Image& other);
  // A moved-from image is empty: no pixels, no size.
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  int width() const { return world_.width; }
  int height() const { return world_.height; }
  PixelDepth depth() const { return depth_; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(world_.rowbytes); }

  PF_EffectWorld& world() { return world_; }
  const PF_EffectWorld& world() const { return world_; }
  // The pixels, as the fast blur (blur/fast_blur.h) takes them.
  blur::Pixels pixels() { return {data(), rowBytes(), width(), height(), pixelFormatOf(depth_)}; }

  unsigned char* rowData(int y) { return data() + static_cast<std::size_t>(y) * rowBytes(); }
  const unsigned char* rowData(int y) const { return data() + static_cast<std::size_t>(y) * rowBytes(); }
  template <class Pixel>
  Pixel& at(int x, int y) {
    return reinterpret_cast<Pixel*>(rowData(y))[x];
  }
  template <class Pixel>
  const Pixel& at(int x, int y) const {
    return reinterpret_cast<const Pixel*>(rowData(y))[x];
  }

  // Equal pixels (padding ignored).
  bool samePixels(const Image& other) const;
  void fill(const void* pixel);

 private:
  void describe();
  unsigned char* data() const { return bytes_.as<unsigned char>(); }
  PixelDepth depth_;
  int rowPadding_;
  // Pooled: a render's images and scratch worlds come and go at the same sizes,
  // and fresh pages would each be mapped and cleared by the system.
  blur::Lease bytes_;
  std::size_t size_ = 0;
  PF_EffectWorld world_{};
};

}  // namespace qz::host
