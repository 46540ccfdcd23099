#include "samples/handbook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "samples/artwork.h"

namespace qz::samples {
namespace {

constexpr PF_Pixel8 kClear{0, 0, 0, 0};

double hypot2(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// A filled circle with a black outline of `line` pixels across, centred on its edge.
struct Disc {
  double cx, cy, r;
  bool inside(double x, double y) const { return hypot2(x, y, cx, cy) < r + 0.5 * line; }
  bool onLine(double x, double y) const { return std::fabs(hypot2(x, y, cx, cy) - r) < 0.5 * line; }
  double line = 2.5;
};

// The colour at a point of a picture, in pixel units.
template <class Scene>
host::Image draw(int width, int height, int subsamples, Scene colourAt) {
  host::Image image(width, height, host::PixelDepth::U8);
  const int n = subsamples * subsamples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Averaged with alpha as weight, so clear points lend no colour.
      long alpha = 0;
      std::array<long, 3> colour{};
      for (int j = 0; j < subsamples; ++j)
        for (int i = 0; i < subsamples; ++i) {
          const PF_Pixel8 p = colourAt(x + (i + 0.5) / subsamples, y + (j + 0.5) / subsamples);
          alpha += p.alpha;
          colour[0] += long(p.red) * p.alpha, colour[1] += long(p.green) * p.alpha, colour[2] += long(p.blue) * p.alpha;
        }
      PF_Pixel8& out = image.at<PF_Pixel8>(x, y);
      out = kClear;
      if (alpha == 0) continue;
      const auto channel = [&](long sum) { return static_cast<A_u_char>((sum + alpha / 2) / alpha); };
      out = {static_cast<A_u_char>((alpha + n / 2) / n), channel(colour[0]), channel(colour[1]), channel(colour[2])};
    }
  return image;
}

// The block of `big` at (x0, y0), w x h pixels in the small picture's units,
// each pixel the alpha-weighted mean of factor x factor pixels of `big`.
host::Image shrink(const host::Image& big, int factor, int x0, int y0, int w, int h) {
  return draw(w, h, factor, [&](double x, double y) {
    return big.at<PF_Pixel8>((x0 + static_cast<int>(x)) * factor + static_cast<int>((x - std::floor(x)) * factor),
                             (y0 + static_cast<int>(y)) * factor + static_cast<int>((y - std::floor(y)) * factor));
  });
}

host::Image cut(const host::Image& image, int x0, int y0, int w, int h) {
  host::Image out(w, h, host::PixelDepth::U8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at<PF_Pixel8>(x, y) = image.at<PF_Pixel8>(x0 + x, y0 + y);
  return out;
}

// A fixed sequence of 32-bit values, so the noise is the same everywhere.
std::uint32_t mixBits(std::uint64_t i) {
  i += 0x9E3779B97F4A7C15ull;
  i = (i ^ (i >> 30)) * 0xBF58476D1CE4E5B9ull;
  i = (i ^ (i >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(i ^ (i >> 31));
}

// Adds noise of -amplitude ... amplitude levels (most of it small: the sum of
// two even draws) to each colour channel of every pixel that is not clear.
void addNoise(host::Image& image, int amplitude) {
  std::uint64_t draw = 0;
  const auto noisy = [&](A_u_char v) {
    const int a = static_cast<int>(mixBits(draw++) % (amplitude + 1));
    const int b = static_cast<int>(mixBits(draw++) % (amplitude + 1));
    return static_cast<A_u_char>(std::clamp(v + a - b, 0, 255));
  };
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      PF_Pixel8& p = image.at<PF_Pixel8>(x, y);
      if (p.alpha == 0) continue;
      p.red = noisy(p.red), p.green = noisy(p.green), p.blue = noisy(p.blue);
    }
}

PF_Pixel8 plus(PF_Pixel8 c, int levels) {
  const auto up = [&](A_u_char v) { return static_cast<A_u_char>(std::clamp(v + levels, 0, 255)); };
  return {c.alpha, up(c.red), up(c.green), up(c.blue)};
}

// An opaque ellipse on clear ground beside a panel with a wedge and a thin
// line, all decided on the pixel centre: alpha and colour stair steps.
host::Image stairs() {
  return draw(128, 80, 1, [](double x, double y) {
    const double ex = (x - 34) / 29, ey = (y - 40) / 23;
    if (ex * ex + ey * ey <= 1) return kSkin;
    if (x < 70 || x >= 124 || y < 6 || y >= 74) return kClear;
    if (std::fabs(y - (18 + (x - 70) * 0.3)) < 0.5) return kLine;
    return y > 47 + (x - 70) * 0.2 ? kClothes : kSky;
  });
}

// The head of the sample artwork as drawn: aliased flat colours, small enough
// to be shown enlarged.
host::Image head() { return cut(artwork(640, 360), 150, 48, 240, 160); }

// The same head drawn at four times the size and shrunk:
// anti-aliased lines and edges, as most drawing programs paint them.
host::Image antialiased() { return shrink(artwork(2560, 1440), 4, 150, 48, 240, 160); }

// The same head as drawn (aliased), with noise such as a scan or a lossy copy adds.
host::Image noisy() {
  host::Image image = head();
  addNoise(image, 12);
  return image;
}

// A sky posterised into bands, behind a flat hill and sun with black outlines.
host::Image banded() {
  return draw(320, 180, 1, [](double x, double y) {
    const Disc sun{250, 48, 22};
    if (sun.onLine(x, y)) return kLine;
    if (sun.inside(x, y)) return PF_Pixel8{255, 250, 210, 90};
    const double top = 128 - 26 * std::cos((x - 120) / 60), slope = 26 / 60.0 * std::sin((x - 120) / 60);
    const double below = (y - top) / std::sqrt(1 + slope * slope);
    if (below > 0) return below < 2.5 ? kLine : kHill;
    return plus(kBandTop, kBandStep * static_cast<int>(y / kBandHeight));
  });
}

// A sky of two colours; a face whose skin has a shade on its lower right, and
// a hand in full light in front of it, touching the face's shade.
PF_Pixel8 shadesAt(double x, double y) {
  const Disc hand{214, 112, 38}, face{120, 100, 58};
  if (hand.onLine(x, y)) return kLine;
  if (hand.inside(x, y)) return kSkin;
  if (face.onLine(x, y)) return kLine;
  if (face.inside(x, y)) return hypot2(x, y, 100, 84) > 52 ? kSkinShade : kSkin;
  return y < 60 + 10 * std::sin(x / 40) ? kSkyHigh : kSkyLow;
}
host::Image shades() { return draw(320, 160, 1, shadesAt); }
host::Image shadesAntialiased() { return draw(320, 160, 4, shadesAt); }

// A house with lit windows and a street lamp under a night sky.
host::Image night() {
  return draw(160, 120, 1, [](double x, double y) {
    const Disc globe{128, 36, 9};
    if (globe.onLine(x, y)) return kLine;
    if (globe.inside(x, y)) return kLamp;
    if (x >= 126 && x < 130 && y >= 44 && y < 100) return kLine;
    const auto box = [&](double l, double t, double r, double b) { return x >= l && x < r && y >= t && y < b; };
    for (const double left : {28.0, 60.0}) {
      if (box(left, 60, left + 18, 80)) return box(left + 2, 62, left + 16, 78) ? kLamp : kLine;
    }
    if (box(16, 46, 92, 100)) return box(18, 48, 90, 100) ? kWall : kLine;
    // The roof: a triangle over the wall.
    const double half = (y - 20) * 1.6;
    if (y >= 20 && y < 48 && std::fabs(x - 54) < half) return std::fabs(x - 54) > half - 3 || y >= 46 ? kLine : PF_Pixel8{255, 96, 60, 62};
    return y >= 100 ? PF_Pixel8{255, 58, 58, 70} : kNightSky;
  });
}

constexpr HandbookSample kSamples[] = {
    {"stairs", "stair-stepped alpha and colour edges on a clear ground (Smoothing)", stairs},
    {"head", "the artwork's head, aliased, to be shown enlarged", head},
    {"antialiased", "the artwork's head with anti-aliased lines and edges (Keying, ColorChange)", antialiased},
    {"noisy", "the artwork's head with noise (NoiseCut)", noisy},
    {"banded", "a sky in bands of six levels behind outlined shapes (BandingReducer)", banded},
    {"shades", "two sky colours, skin with a shade, a hand in front of a face (Gradation)", shades},
    {"shades-antialiased", "the same picture anti-aliased (Gradation)", shadesAntialiased},
    {"night", "lit windows and a lamp at night (Diffusion)", night},
};

}  // namespace

std::span<const HandbookSample> handbookSamples() { return kSamples; }

const HandbookSample* findHandbookSample(std::string_view name) {
  for (const HandbookSample& s : kSamples)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace qz::samples
