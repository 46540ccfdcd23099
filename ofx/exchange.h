// Pixels between the OpenFX host's images and the project's host: RGBA
// bottom-up rows to ARGB top-down rows and back, 16-bit samples mapped to the
// effects' 0 ... 32768 and back, premultiplied colour divided and multiplied,
// all by the rules qzfx applies to image files (host/sample_rules.h).
#pragma once

#include "host/image.h"
#include "ofx/image_view.h"

namespace qz::ofx {

// The pixels of `area` (inside the source's bounds) as a layer, straight.
host::Image layerFrom(const ImageView& source, const OfxRectI& area);

// Writes the window of the output (inside its bounds): the rendered layer
// where it covers `area`, transparent black elsewhere.
void writeWindow(const host::Image& rendered, const OfxRectI& area, const ImageView& output, const OfxRectI& window);

// Transparent black over the window.
void clearWindow(const ImageView& output, const OfxRectI& window);

}  // namespace qz::ofx
