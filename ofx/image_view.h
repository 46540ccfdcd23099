// An image the OpenFX host hands over: RGBA samples of one type, rows from the
// bottom up at a byte step that may be negative, its pixels at the bounds'
// coordinates (which need not start at 0).
#pragma once

#include <cstddef>

#include "host/image.h"
#include "ofx/ofx_api.h"
#include "ofx/properties.h"

namespace qz::ofx {

struct ImageView {
  unsigned char* data = nullptr;  // the first sample of pixel (bounds.x1, bounds.y1)
  OfxRectI bounds{0, 0, 0, 0};
  std::ptrdiff_t rowBytes = 0;
  host::PixelDepth depth = host::PixelDepth::U8;
  bool premultiplied = false;

  int width() const { return bounds.x2 - bounds.x1; }
  int height() const { return bounds.y2 - bounds.y1; }
  unsigned char* pixel(int x, int y) const {
    return data + static_cast<std::ptrdiff_t>(y - bounds.y1) * rowBytes +
           static_cast<std::ptrdiff_t>(x - bounds.x1) * static_cast<std::ptrdiff_t>(host::pixelSize(depth));
  }
};

// The view of a fetched image, checked: RGBA at a depth the bundle renders,
// bounds in order, rows long enough. `which` names the image in a failure.
ImageView viewOf(const Properties& image, const char* which);

// The depth a depth string of the standard names; false for any other.
bool depthOf(const std::string& name, host::PixelDepth& depth);

}  // namespace qz::ofx
