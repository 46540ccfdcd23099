// An image the host owns: straight ARGB pixels with padded rows, described to
// plug-ins as a PF_EffectWorld.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "frame/host_api.h"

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

  Image() : Image(0, 0, PixelDepth::U8) {}
  Image(int width, int height, PixelDepth depth, int rowPadding = kDefaultRowPadding);
  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&&) noexcept = default;
  Image& operator=(Image&&) noexcept = default;

  int width() const { return world_.width; }
  int height() const { return world_.height; }
  PixelDepth depth() const { return depth_; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(world_.rowbytes); }

  PF_EffectWorld& world() { return world_; }
  const PF_EffectWorld& world() const { return world_; }

  unsigned char* rowData(int y) { return bytes_.data() + static_cast<std::size_t>(y) * rowBytes(); }
  const unsigned char* rowData(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * rowBytes(); }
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
  PixelDepth depth_;
  int rowPadding_;
  std::vector<unsigned char> bytes_;
  PF_EffectWorld world_{};
};

}  // namespace qz::host
