/*
 * Paints the picture in passes over a map of regions. The first pass classifies each pixel by its
 * centre, with the character taking precedence over the background. The borders in that map then
 * give the ink mask, and the last pass turns regions and ink into colours and fades the
 * background. Nothing but the size enters the calculation.
 */
#include "samples/artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qz::samples {
namespace {

// What covers a pixel. Lines are drawn later along the borders between regions.
enum Region : std::uint8_t { Clear, Sky, Cloud, Band, Hair, Face, Neck, Clothes, Ribbon, Eye, Shine, Mouth };

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The character, in units of the picture height around its own centre line
// (x = 0), y running down from the top edge. Decided on the pixel centre only,
// so every edge is stair-stepped.
Region character(double x, double y) {
  // The tests run from front to back and the first hit wins: the shine must come before the eye,
  // and the fringe before the face, or they would be hidden.
  const double ax = std::fabs(x);
  if (inEllipse(x, y, 0, 0.555, 0.018, 0.008)) return Mouth;
  for (double side : {-1.0, 1.0}) {
    if (inEllipse(x, y, side * 0.065 + 0.008, 0.45, 0.009, 0.009)) return Shine;
    if (inEllipse(x, y, side * 0.065, 0.46, 0.022, 0.036)) return Eye;
  }
  // A bow: two triangles and a knot.
  const double bx = x - 0.13, by = std::fabs(y - 0.22);
  if (std::fabs(bx) < 0.012 && by < 0.014) return Ribbon;
  // The half height grows with the distance from the knot: 0.021 at 0.03, and 0.042 at the outer
  // ends, 0.06 away.
  if (std::fabs(bx) <= 0.06 && by < std::fabs(bx) * 0.7) return Ribbon;
  const bool hairTop = inEllipse(x, y, 0, 0.40, 0.20, 0.24);
  if (hairTop && y < 0.34 + 0.035 * std::fabs(std::sin(x * 28.0))) return Hair;  // the fringe
  if (inEllipse(x, y, 0, 0.44, 0.155, 0.185)) return Face;
  // The shoulders widen downwards from 0.12. The neckline is a V, 0.06 deep at the centre and
  // closing at ax = 0.05, where 1.2 * 0.05 uses up the depth.
  if (y > 0.66 && ax < 0.12 + (y - 0.66) * 0.6) return (y - 0.66) < 0.06 - 1.2 * ax ? Neck : Clothes;
  if (ax < 0.045 && y > 0.55 && y <= 0.66) return Neck;
  // What is left of the hair: the cap behind the face, and long side hair whose wavy ends lie
  // between y = 0.58 and 0.62.
  if (hairTop || (ax < 0.195 && y > 0.40 && y < 0.60 - 0.02 * std::cos(x * 60.0))) return Hair;
  return Clear;
}

// Works in pixels, unlike character(). The cloud's position across follows the width but its
// circles scale with the height, so they stay round.
Region background(double px, double py, int width, int height) {
  if (px > 0.8 * width) return Clear;
  if (py > 0.86 * height) return Band;
  // A cloud of three circles with a flat base.
  const double cx = 0.16 * width, cy = 0.2 * height, h = height;
  if (py < cy + 0.04 * h &&
      (inEllipse(px, py, cx, cy, 0.07 * h, 0.07 * h) || inEllipse(px, py, cx - 0.08 * h, cy + 0.015 * h, 0.05 * h, 0.05 * h) ||
       inEllipse(px, py, cx + 0.085 * h, cy + 0.02 * h, 0.045 * h, 0.045 * h)))
    return Cloud;
  return Sky;
}

bool outlined(Region r) { return r == Hair || r == Face || r == Neck || r == Clothes || r == Ribbon; }

// Marks the pixels within `radius` (a square) of a border between two regions
// of which at least one is a part of the character.
std::vector<std::uint8_t> lines(const std::vector<Region>& map, int width, int height, int radius) {
  const auto at = [&](int x, int y) { return map[static_cast<std::size_t>(y) * width + x]; };
  // Eyes, shine and mouth get no outline, even where they touch the face.
  const auto border = [](Region a, Region b) {
    return a != b && (outlined(a) || outlined(b)) && a != Eye && b != Eye && a != Shine && b != Shine &&
           a != Mouth && b != Mouth;
  };
  std::vector<std::uint8_t> edge(map.size(), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Region r = at(x, y);
      // Looking only right and down tests each neighbouring pair once and marks one pixel of it. A
      // line is therefore 2 * radius + 1 pixels thick after dilation.
      if ((x + 1 < width && border(r, at(x + 1, y))) || (y + 1 < height && border(r, at(x, y + 1))))
        edge[static_cast<std::size_t>(y) * width + x] = 1;
    }
  // Square dilation, one axis at a time, with a running count of marked pixels.
  std::vector<std::uint8_t> across(map.size(), 0), out(map.size(), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = &edge[static_cast<std::size_t>(y) * width];
    int count = 0;
    // Starts with the first radius pixels, because the loop adds the pixel at x + radius itself.
    // With radius 2, x = 5 adds pixel 7 and drops pixel 2, leaving 3 to 7. The cost does not grow
    // with the radius.
    for (int x = 0; x < std::min(radius, width); ++x) count += in[x];
    for (int x = 0; x < width; ++x) {
      if (x + radius < width) count += in[x + radius];
      if (x - radius - 1 >= 0) count -= in[x - radius - 1];
      across[static_cast<std::size_t>(y) * width + x] = count > 0;
    }
  }
  // Runs on the result of the row pass, which makes the spread a square. It writes to a separate
  // buffer because across is still read behind the current pixel.
  for (int x = 0; x < width; ++x) {
    int count = 0;
    for (int y = 0; y < std::min(radius, height); ++y) count += across[static_cast<std::size_t>(y) * width + x];
    for (int y = 0; y < height; ++y) {
      if (y + radius < height) count += across[static_cast<std::size_t>(y + radius) * width + x];
      if (y - radius - 1 >= 0) count -= across[static_cast<std::size_t>(y - radius - 1) * width + x];
      out[static_cast<std::size_t>(y) * width + x] = count > 0;
    }
  }
  return out;
}

// The subtraction is done in int, so falling channels work too: 168 to 200 at t = 0.5 gives 184.
A_u_char mix(A_u_char a, A_u_char b, double t) { return static_cast<A_u_char>(std::lround(a + (b - a) * t)); }

}  // namespace

host::Image artwork(int width, int height) {
  host::Image image(std::max(width, 0), std::max(height, 0), host::PixelDepth::U8);
  // Negative sizes were clamped to zero above, so the sizes are taken back from the image before
  // they are used.
  width = image.width(), height = image.height();
  if (width == 0 || height == 0) return image;

  std::vector<Region> map(static_cast<std::size_t>(width) * height);
  const double centre = 0.42 * width;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Both axes are divided by the height, which keeps the character's proportions at any aspect
      // ratio.
      const Region c = character((px - centre) / height, py / height);
      map[static_cast<std::size_t>(y) * width + x] = c != Clear ? c : background(px, py, width, height);
    }
  // A height of 360 gives radius 1, and 480 gives 2; small pictures keep at least 1.
  const std::vector<std::uint8_t> ink = lines(map, width, height, std::max(1, height / 240));

  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      PF_Pixel8& p = image.at<PF_Pixel8>(x, y);
      if (ink[i]) {
        p = kLine;
        continue;
      }
      const double t = width > 1 ? double(x) / (width - 1) : 0.0;
      switch (map[i]) {
        case Clear: p = {0, 0, 0, 0}; continue;
        case Sky: p = kSky; break;
        case Cloud: p = kCloud; break;
        case Band:
          p = {255, mix(kBandLeft.red, kBandRight.red, t), mix(kBandLeft.green, kBandRight.green, t),
               mix(kBandLeft.blue, kBandRight.blue, t)};
          break;
        case Hair: p = kHair; break;
        case Face:
        case Neck: p = kSkin; break;
        case Clothes: p = kClothes; break;
        case Ribbon: p = kKey; break;
        case Eye:
        case Mouth: p = kLine; break;
        case Shine: p = kHighlight; break;
      }
      // The background fades out towards the transparent right-hand side.
      const double px = x + 0.5, fadeStart = 0.72 * width, fadeEnd = 0.8 * width;
      // Relies on the enum order, with the background regions up to Band. At width 100 the fade
      // runs from 72 to 80, so x = 75 gets 255 * 4.5 / 8, rounded to 143. Ink has already been
      // skipped and stays opaque.
      if (map[i] <= Band && px > fadeStart)
        p.alpha = static_cast<A_u_char>(std::clamp(std::lround(255.0 * (fadeEnd - px) / (fadeEnd - fadeStart)), 0L, 255L));
    }
  return image;
}

}  // namespace qz::samples
