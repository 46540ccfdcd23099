/*
 * Copies pixels between host memory, seen through an ImageView, and the project's own host::Image,
 * converting on the way. withPixel turns the run-time depth into a pixel type, and load or store
 * runs its loop for that type. Both take `area` as the rectangle the layer stands for in host
 * coordinates, so layerFrom and writeWindow need the same area for pixels to land where they came
 * from. Source and output carry separate premultiplied flags, so one may be premultiplied and the
 * other straight.
 */
#include "ofx/exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/sample_rules.h"

namespace qz::ofx {
namespace {

// The sample type of the host's images at each render depth.
template <class Pixel>
using SampleOf = std::conditional_t<std::is_same_v<Pixel, PF_Pixel8>, std::uint8_t,
                                    std::conditional_t<std::is_same_v<Pixel, PF_Pixel16>, std::uint16_t, float>>;

template <class T>
auto toRender(T v) {
  if constexpr (std::is_same_v<T, std::uint16_t>) return host::render16FromFile16(v);
  else return v;
}
template <class T, class C>
T fromRender(C v) {
  if constexpr (std::is_same_v<T, std::uint16_t>) return host::file16FromRender16(v);
  else return v;
}

// Calls f with a pixel of the depth.
template <class F>
void withPixel(host::PixelDepth depth, F&& f) {
  // The pixel handed to f is a dummy; the callers below use its type alone.
  switch (depth) {
    case host::PixelDepth::U8: f(PF_Pixel8{}); return;
    case host::PixelDepth::U16: f(PF_Pixel16{}); return;
    case host::PixelDepth::F32: f(PF_PixelFloat{}); return;
  }
}

// Layer row y counts from the top; the host's rows count up from y1.
int ofxRow(const OfxRectI& area, int layerRow) { return area.y2 - 1 - layerRow; }

template <class Pixel>
void load(const ImageView& src, const OfxRectI& area, host::Image& layer) {
  using T = SampleOf<Pixel>;
  for (int y = 0; y < layer.height(); ++y) {
    // The address is looked up once a row; within the row, s moves four samples a pixel. With
    // area.y2 = 10, layer row 0 reads host row 9.
    const auto* s = reinterpret_cast<const T*>(src.pixel(area.x1, ofxRow(area, y)));
    for (int x = 0; x < layer.width(); ++x, s += 4) {
      T r = s[0], g = s[1], b = s[2];
      const T a = s[3];
      // Divided while colour and alpha are still in the host's sample scale; toRender comes after.
      if (src.premultiplied) {
        r = host::unpremultipliedSample(r, a), g = host::unpremultipliedSample(g, a);
        b = host::unpremultipliedSample(b, a);
      }
      layer.at<Pixel>(x, y) = {toRender(a), toRender(r), toRender(g), toRender(b)};
    }
  }
}

template <class Pixel>
void store(const host::Image& layer, const OfxRectI& area, const ImageView& dst, const OfxRectI& window) {
  using T = SampleOf<Pixel>;
  const auto bytes = static_cast<std::size_t>(window.x2 - window.x1) * sizeof(T) * 4;
  // The part of each row the layer covers; the rest of the window is cleared.
  const int x1 = std::max(window.x1, area.x1), x2 = std::min(window.x2, area.x2);
  for (int oy = window.y1; oy < window.y2; ++oy) {
    auto* row = reinterpret_cast<T*>(dst.pixel(window.x1, oy));
    // Cleared before the test below, so a row outside the area is already finished when the loop
    // moves on.
    std::memset(static_cast<void*>(row), 0, bytes);
    if (oy < area.y1 || oy >= area.y2 || x1 >= x2) continue;
    // The inverse of ofxRow: with area.y2 = 10, host row 9 is layer row 0.
    const int y = area.y2 - 1 - oy;
    T* d = row + static_cast<std::ptrdiff_t>(x1 - window.x1) * 4;
    for (int x = x1; x < x2; ++x, d += 4) {
      const Pixel& p = layer.at<Pixel>(x - area.x1, y);
      const T a = fromRender<T>(p.alpha);
      T r = fromRender<T>(p.red), g = fromRender<T>(p.green), b = fromRender<T>(p.blue);
      // The mirror of load: samples return to the host's scale first, then colour is multiplied by
      // the converted alpha.
      if (dst.premultiplied) {
        r = host::premultipliedSample(r, a), g = host::premultipliedSample(g, a), b = host::premultipliedSample(b, a);
      }
      d[0] = r, d[1] = g, d[2] = b, d[3] = a;
    }
  }
}

}  // namespace

host::Image layerFrom(const ImageView& source, const OfxRectI& area) {
  host::Image layer(area.x2 - area.x1, area.y2 - area.y1, source.depth);
  withPixel(source.depth, [&](auto px) { load<decltype(px)>(source, area, layer); });
  return layer;
}

void writeWindow(const host::Image& rendered, const OfxRectI& area, const ImageView& output, const OfxRectI& window) {
  // The output's depth also decides how the layer is read, so the rendered layer must have that
  // same depth.
  withPixel(output.depth, [&](auto px) { store<decltype(px)>(rendered, area, output, window); });
}

void clearWindow(const ImageView& output, const OfxRectI& window) {
  const auto bytes = static_cast<std::size_t>(window.x2 - window.x1) * host::pixelSize(output.depth);
  // Zero bytes are the value 0 in float samples too, so one memset serves the three depths.
  for (int y = window.y1; y < window.y2; ++y) std::memset(output.pixel(window.x1, y), 0, bytes);
}

}  // namespace qz::ofx
