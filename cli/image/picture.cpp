/*
 * Converts pictures between a file's sample type and a render image's pixel type, and multiplies
 * or divides colour by alpha in place. toRender and fromRender turn two run-time depths into types
 * by nesting withSampleType inside withPixelType; load or store then walks the pixels with the
 * channel or sample overload for that pair. The picture's depth selects which of its three vectors
 * is touched, so the two must agree.
 */
#include "cli/image/picture.h"

#include <algorithm>
#include <type_traits>

#include "host/sample_rules.h"

namespace qz::cli {
namespace {

using namespace host;  // the sample rules

// An empty tag naming the target type, because overloads cannot differ by return type alone.
template <class T>
using Is = std::type_identity<T>;

// File sample -> render channel.
A_u_char channel(Is<PF_Pixel8>, std::uint8_t v) { return v; }
A_u_char channel(Is<PF_Pixel8>, std::uint16_t v) { return render8FromFile16(v); }
A_u_char channel(Is<PF_Pixel8>, float v) { return static_cast<A_u_char>(levelFromFloat(v, 255)); }
A_u_short channel(Is<PF_Pixel16>, std::uint8_t v) { return render16FromFile8(v); }
A_u_short channel(Is<PF_Pixel16>, std::uint16_t v) { return render16FromFile16(v); }
// Full scale for a 16-bit render channel is 32768, not 65535.
A_u_short channel(Is<PF_Pixel16>, float v) { return static_cast<A_u_short>(levelFromFloat(v, 32768)); }
float channel(Is<PF_PixelFloat>, std::uint8_t v) { return floatFromFile8(v); }
float channel(Is<PF_PixelFloat>, std::uint16_t v) { return floatFromFile16(v); }
float channel(Is<PF_PixelFloat>, float v) { return v; }

// Render channel -> file sample.
std::uint8_t sample(Is<std::uint8_t>, A_u_char v) { return v; }
// The cap comes first: without it 65535 would give 510, which the cast wraps to 254. Adding half
// the divisor rounds to nearest, so 16384 gives (4177920 + 16384) / 32768 = 128.
std::uint8_t sample(Is<std::uint8_t>, A_u_short u) {
  return static_cast<std::uint8_t>((std::uint32_t(u > 32768 ? 32768 : u) * 255u + 16384u) / 32768u);
}
std::uint8_t sample(Is<std::uint8_t>, float f) { return static_cast<std::uint8_t>(levelFromFloat(f, 255)); }
// 65535 / 255 is exactly 257, so no rounding is needed: 255 gives 65535 and 128 gives 32896.
std::uint16_t sample(Is<std::uint16_t>, A_u_char v) { return static_cast<std::uint16_t>(v * 257u); }
std::uint16_t sample(Is<std::uint16_t>, A_u_short u) { return file16FromRender16(u); }
std::uint16_t sample(Is<std::uint16_t>, float f) { return static_cast<std::uint16_t>(levelFromFloat(f, 65535)); }
float sample(Is<float>, A_u_char v) { return floatFromFile8(v); }
float sample(Is<float>, A_u_short u) { return floatFromRender16(u); }
float sample(Is<float>, float f) { return f; }

template <class T>
Samples<T>& samplesOf(Picture& p) {
  if constexpr (std::is_same_v<T, std::uint8_t>) return p.u8;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return p.u16;
  else return p.f32;
}
template <class T>
const Samples<T>& samplesOf(const Picture& p) {
  // The cast only reuses the selection above; the result is const again and nothing is written
  // through it.
  return samplesOf<T>(const_cast<Picture&>(p));
}

// Calls f with a value of the sample type of `depth`.
template <class F>
decltype(auto) withSampleType(FileDepth depth, F&& f) {
  // The value passed to f matters only for its type. Float leaves the switch, so every path
  // returns, and f must return the same type for each depth.
  switch (depth) {
    case FileDepth::U8: return f(std::uint8_t{});
    case FileDepth::U16: return f(std::uint16_t{});
    case FileDepth::Float: break;
  }
  return f(float{});
}
template <class F>
decltype(auto) withPixelType(host::PixelDepth depth, F&& f) {
  switch (depth) {
    case host::PixelDepth::U8: return f(PF_Pixel8{});
    case host::PixelDepth::U16: return f(PF_Pixel16{});
    case host::PixelDepth::F32: break;
  }
  return f(PF_PixelFloat{});
}

// Needs four samples in s for each pixel of image, since i is not checked. Pixel (1, 0) takes
// samples 4 to 7, with 7 first because alpha leads in the render pixel.
template <class Pixel, class T>
void load(const Samples<T>& s, host::Image& image) {
  const Is<Pixel> to;
  std::size_t i = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x, i += 4)
      image.at<Pixel>(x, y) = {channel(to, s[i + 3]), channel(to, s[i]), channel(to, s[i + 1]), channel(to, s[i + 2])};
}

// Assigns by index and never appends, so s must already have its full size.
template <class Pixel, class T>
void store(const host::Image& image, Samples<T>& s) {
  const Is<T> to;
  std::size_t i = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x, i += 4) {
      const Pixel& p = image.at<Pixel>(x, y);
      s[i] = sample(to, p.red), s[i + 1] = sample(to, p.green), s[i + 2] = sample(to, p.blue), s[i + 3] = sample(to, p.alpha);
    }
}

}  // namespace

Picture::Picture(int w, int h, FileDepth d, Contents contents) : width(w), height(h), depth(d) {
  withSampleType(d, [&](auto t) {
    using T = decltype(t);
    Samples<T>& s = samplesOf<T>(*this);
    // A block as large as a render image of this size at the file's depth (its
    // samples are the pixel's four channels), so that either can take the
    // block the other gave back.
    s.reserve(std::max(samples(), host::Image::bytesFor(w, h, renderDepthOf(d)) / sizeof(T)));
    // The reserve above covers samples(), so neither branch allocates again.
    if (contents == Contents::Zeroed) s.assign(samples(), 0);
    else s.resize(samples());
  });
}

host::PixelDepth renderDepthOf(FileDepth depth) {
  switch (depth) {
    case FileDepth::U8: return host::PixelDepth::U8;
    case FileDepth::U16: return host::PixelDepth::U16;
    case FileDepth::Float: break;
  }
  return host::PixelDepth::F32;
}

host::Image toRender(const Picture& picture, host::PixelDepth depth) {
  host::Image image(picture.width, picture.height, depth);
  withPixelType(depth, [&](auto px) {
    withSampleType(picture.depth, [&](auto t) { load<decltype(px)>(samplesOf<decltype(t)>(picture), image); });
  });
  return image;
}

Picture fromRender(const host::Image& image, FileDepth depth) {
  // Unset is enough because store writes all four samples of each pixel.
  Picture picture(image.width(), image.height(), depth, Picture::Contents::Unset);
  withPixelType(image.depth(), [&](auto px) {
    withSampleType(depth, [&](auto t) { store<decltype(px)>(image, samplesOf<decltype(t)>(picture)); });
  });
  return picture;
}

// Alpha is read for each colour sample but never changed, so all three use the same value. A
// second call would multiply again.
void premultiply(Picture& picture) {
  withSampleType(picture.depth, [&](auto t) {
    auto& s = samplesOf<decltype(t)>(picture);
    for (std::size_t i = 0; i < s.size(); i += 4)
      for (int c = 0; c < 3; ++c) s[i + c] = premultipliedSample(s[i + c], s[i + 3]);
  });
}

// Meant for associated colour only, which is why readWithLibrary checks the flag first: straight
// colour would be divided by an alpha it was never multiplied by.
void unpremultiply(Picture& picture) {
  withSampleType(picture.depth, [&](auto t) {
    auto& s = samplesOf<decltype(t)>(picture);
    for (std::size_t i = 0; i < s.size(); i += 4)
      for (int c = 0; c < 3; ++c) s[i + c] = unpremultipliedSample(s[i + c], s[i + 3]);
  });
}

}  // namespace qz::cli
