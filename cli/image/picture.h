// An image as a file holds it: RGBA samples of one type, straight alpha, and
// the conversions between it and the host's images at a render depth.
#pragma once

#include <cstdint>
#include <vector>

#include "host/blur/memory.h"
#include "host/image.h"

namespace qz::cli {

enum class FileDepth { U8, U16, Float };

// A file's samples: a whole frame, so in the host's memory for frames. A
// picture between a file and a render takes its turn with the render's images
// for the same blocks, rather than adding a block of its own.
template <class T>
using Samples = std::vector<T, host::blur::PoolAllocator<T>>;

struct Picture {
  int width = 0, height = 0;
  FileDepth depth = FileDepth::U8;
  // Red, green, blue, alpha per pixel, row after row; only the vector of `depth` is used.
  Samples<std::uint8_t> u8;
  Samples<std::uint16_t> u16;
  Samples<float> f32;

  // What a new picture's samples hold: zeros, or whatever the memory held
  // (for samples about to be read from a file or filled from a render).
  enum class Contents { Zeroed, Unset };

  Picture() = default;
  Picture(int w, int h, FileDepth d, Contents contents = Contents::Zeroed);
  std::size_t samples() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }
};

// The render depth a file's samples call for: 8, 16 or 32 bits.
host::PixelDepth renderDepthOf(FileDepth depth);

// 16-bit samples by (v * 32768 + 32767) / 65535 and back by (u * 65535 + 16384) / 32768;
// 8-bit samples at 16 bits by the host's 8-to-16 rule; floats are v / max; floats
// at integer depths are clamped to 0 ... 1 and rounded.
host::Image toRender(const Picture& picture, host::PixelDepth depth);
Picture fromRender(const host::Image& image, FileDepth depth);

// Colour times alpha, and back where alpha is above 0 (colour under zero alpha is kept).
void premultiply(Picture& picture);
void unpremultiply(Picture& picture);

}  // namespace qz::cli
