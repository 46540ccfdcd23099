/*
 * Turns the property set of a fetched image into an ImageView, or throws a Failure whose message
 * names the image and the reason. The checks come before the view is returned, because
 * exchange.cpp computes addresses from it without checking again. The view owns nothing: its data
 * pointer belongs to the host and holds only until the image is released.
 */
#include "ofx/image_view.h"

#include <cstdint>
#include <cstdlib>

#include "ofx/failure.h"

namespace qz::ofx {

// On false, `depth` is left as it was.
bool depthOf(const std::string& name, host::PixelDepth& depth) {
  if (name == value::kBitDepthByte) depth = host::PixelDepth::U8;
  else if (name == value::kBitDepthShort) depth = host::PixelDepth::U16;
  else if (name == value::kBitDepthFloat) depth = host::PixelDepth::F32;
  else return false;
  return true;
}

ImageView viewOf(const Properties& image, const char* which) {
  auto fail = [&](const std::string& why) { throw Failure(kOfxStatFailed, std::string(which) + ": " + why); };
  ImageView v;
  const std::string components = image.string(prop::kComponents).value_or("");
  if (components != value::kComponentRGBA)
    fail(components == value::kComponentAlpha
             ? "the image holds alpha only; the QZ effects work on RGBA images"
             : "the image is not RGBA (" + (components.empty() ? std::string("no components given") : components) +
                   "); the QZ effects work on RGBA images");
  const std::string depth = image.string(prop::kPixelDepth).value_or("");
  if (!depthOf(depth, v.depth))
    fail("the pixel depth " + (depth.empty() ? std::string("is not given") : depth) +
         " is none the QZ effects render (8 bits, 16 bits, 32-bit float)");
  // A missing property, or a value other than premultiplied, means colour is taken as it stands.
  v.premultiplied = image.string(prop::kPreMultiplication).value_or("") == value::kPreMultiplied;
  const auto bounds = image.ints4(prop::kImageBounds);
  const auto rowBytes = image.integer(prop::kImageRowBytes);
  // fail throws, so the dereferences below are reached only with both values present.
  if (!bounds || !rowBytes) fail("the host gave no bounds or row step");
  v.bounds = {(*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]};
  v.rowBytes = *rowBytes;
  v.data = static_cast<unsigned char*>(image.pointer(prop::kImageData));
  // Widened before subtracting, as bounds near the ends of int would overflow it.
  const std::int64_t w = std::int64_t{v.bounds.x2} - v.bounds.x1, h = std::int64_t{v.bounds.y2} - v.bounds.y1;
  if (w < 0 || h < 0) fail("its bounds are out of order");
  // An empty image passes without pixels or a row step that fits.
  if (w > 0 && h > 0) {
    if (!v.data) fail("the host gave no pixels");
    // The step may be negative, so its size is compared: 100 pixels of 16-bit RGBA need at least
    // 800 bytes.
    if (std::llabs(static_cast<long long>(v.rowBytes)) < w * static_cast<std::int64_t>(host::pixelSize(v.depth)))
      fail("its rows are shorter than its bounds");
  }
  return v;
}

}  // namespace qz::ofx
