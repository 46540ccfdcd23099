/*
 * Renders small pictures through the ExpandRegion effect and compares the output with a slow
 * reference. The reference, paintRectangles, finds region pixels with sameColour and paints a
 * clipped rectangle around each run. The fixtures and the random masks both go through that
 * comparison, while the other tests state their expected pixels directly. expandRegion builds a
 * configured effect, and painted counts exact paint pixels as a second measure. Where a depth
 * allows it, the comparisons also run on the legacy render path.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>

#include "frame/colour.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;
using qz::test::fromSjis;
using qz::test::makeImage;
using qz::test::noLeaks;
using qz::test::openEffect;

// Parameter indices. Index 0 is the input layer, so the effect's own parameters start at 1.
constexpr int kColour = 1, kExpand = 2, kTransparent = 3;
// The fields run alpha, red, green, blue, so this is an opaque colour with red 200.
constexpr PF_Pixel8 kRegion{255, 200, 40, 90};

using qz::test::atDepth;
using qz::test::render;

// Channels equal at 8 and 16 bits; at float, equal once rounded to 1/10000.
template <class Pixel>
bool sameColour(const Pixel& p, const Pixel& c) {
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    // Adding 0.5 before truncating rounds non-negative values to the nearest step: 200 / 255 gives
    // 7843.137 + 0.5, cut to 7843.
    auto q = [](float v) { return std::trunc(double(v) * 10000.0 + 0.5); };
    return q(p.red) == q(c.red) && q(p.green) == q(c.green) && q(p.blue) == q(c.blue);
  } else {
    // Alpha takes no part at any depth, so a fully transparent pixel of the right colour still
    // belongs to the region.
    return p.red == c.red && p.green == c.green && p.blue == c.blue;
  }
}

// The growth painted the plain way: each maximal run of region pixels of a row
// paints the rectangle g around it, clipped to the image.
template <class Pixel>
Image paintRectangles(const Image& in, int g, bool transparent) {
  const Pixel colour = atDepth<Pixel>(kRegion);
  Pixel paint = colour;
  // Paint is fully opaque whatever alpha the region pixel had; full alpha is 255, 32768 or 1 by
  // depth.
  paint.alpha = std::is_same_v<Pixel, PF_Pixel8> ? 255 : std::is_same_v<Pixel, PF_Pixel16> ? 32768 : 1;
  const int w = in.width(), h = in.height();
  Image out = in;
  // Membership is read from the input, not from out. Otherwise freshly painted pixels would count
  // as region and the growth would spread on from them.
  auto region = [&](int x, int y) { return sameColour(in.at<Pixel>(x, y), colour); };
  // Hiding comes before painting. In the other order it would clear the alpha of painted pixels
  // that were not region pixels themselves. Only alpha changes; the hidden colours stay.
  if (transparent)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!region(x, y)) out.at<Pixel>(x, y).alpha = 0;
  for (int y = 0; y < h; ++y)
    for (int m = 0; m < w; ++m) {
      if (!region(m, y)) continue;
      // e is the last pixel of the run, inclusive.
      int e = m;
      while (e + 1 < w && region(e + 1, y)) ++e;
      // For a run over columns 5 to 7 of row 3 in an 8 x 7 image with g = 2, rows 1 to 5 and
      // columns 3 to 7 are painted: 25 pixels.
      for (int yy = std::max(y - g, 0); yy <= std::min(y + g, h - 1); ++yy)
        for (int xx = std::max(m - g, 0); xx <= std::min(e + g, w - 1); ++xx) out.at<Pixel>(xx, yy) = paint;
      // The loop's own increment then moves past the run, so each run is painted once.
      m = e;
    }
  return out;
}

std::unique_ptr<qz::host::EffectInstance> expandRegion(int g, bool transparent, PF_Pixel8 colour = kRegion) {
  auto effect = openEffect("ExpandRegion");
  effect->setColor(kColour, colour);
  effect->setSlider(kExpand, g);
  effect->setCheckbox(kTransparent, transparent);
  return effect;
}

template <class Pixel>
int painted(const Image& out) {
  // The comparison includes alpha, so a region pixel left with its input alpha of 0 is not counted
  // as painted.
  Pixel paint = atDepth<Pixel>(kRegion);
  int n = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) n += out.at<Pixel>(x, y) == paint;
  return n;
}

TEST(ExpandRegion, DeclaresColourDistanceAndSwitch) {
  auto effect = openEffect("ExpandRegion");
  ASSERT_EQ(effect->paramCount(), 4);
  const PF_ParamDef& colour = effect->param(kColour);
  EXPECT_EQ(colour.param_type, PF_Param_COLOR);
  EXPECT_EQ(fromSjis(colour.name), "regionColor");
  EXPECT_EQ(colour.u.cd.value, (PF_Pixel8{255, 255, 255, 255}));
  EXPECT_EQ(colour.u.cd.dephault, (PF_Pixel8{255, 255, 255, 255}));
  const PF_ParamDef& expand = effect->param(kExpand);
  EXPECT_EQ(expand.param_type, PF_Param_SLIDER);
  EXPECT_EQ(fromSjis(expand.name), "expand");
  EXPECT_EQ(expand.u.sd.valid_min, 0);
  EXPECT_EQ(expand.u.sd.valid_max, 20);
  EXPECT_EQ(expand.u.sd.slider_min, 0);
  EXPECT_EQ(expand.u.sd.slider_max, 20);
  EXPECT_EQ(expand.u.sd.value, 0);
  EXPECT_EQ(expand.u.sd.dephault, 0);
  const PF_ParamDef& transparent = effect->param(kTransparent);
  EXPECT_EQ(transparent.param_type, PF_Param_CHECKBOX);
  EXPECT_EQ(fromSjis(transparent.name), "transparent");
  EXPECT_STREQ(transparent.u.bd.u.nameptr, "enable");
  EXPECT_EQ(transparent.u.bd.value, 0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(effect->param(i).uu.id, i);
}

// Fixtures drawn as text: 'R' a region pixel (alpha 0), '.' another colour
// (alpha 99); the growth must equal the rectangle painting and paint `area`
// pixels.
struct Fixture {
  const char* what;
  int g;
  bool transparent;
  // Needs at least one row, and all rows as long as the first, which sets the image width.
  std::vector<const char*> rows;
  int area;
};

TEST(ExpandRegion, Fixtures) {
  // Areas count overlaps once. In "overlapping runs" the two runs of row 0 cover columns 0 to 4 of
  // rows 0 and 1, 10 pixels; the run of row 1 adds columns 1 to 3 of row 2, making 13. With expand
  // 0 the four region pixels still count, because they turn opaque.
  const Fixture fixtures[] = {
      {"expand 0, others kept", 0, false, {"R..R", ".RR.", "...."}, 4},
      {"expand 0, others hidden", 0, true, {"R..R", ".RR.", "...."}, 4},
      {"7 x 7 square", 3, false, {"...........", "...........", "...........", "...........", "...........",
                                  ".....R.....", "...........", "...........", "...........", "...........",
                                  "..........."}, 49},
      {"4 x 4 at the corner", 3, false, {"R.......", "........", "........", "........", "........", "........"}, 16},
      {"run at the right edge", 2, true, {"........", "........", "........", ".....RRR", "........", "........",
                                          "........"}, 25},
      {"overlapping runs", 1, false, {"RR.R....", "..R.....", "........"}, 13},
      {"one pixel", 5, true, {"R"}, 1},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.what);
    const Image input = makeImage<PF_Pixel8>(int(std::string(f.rows[0]).size()), int(f.rows.size()), [&](int x, int y) {
      // Other pixels miss the region colour in blue alone, by 1 in even columns and 2 in odd ones,
      // so a match with any tolerance would fail here.
      return f.rows[std::size_t(y)][x] == 'R' ? PF_Pixel8{0, 200, 40, 90} : PF_Pixel8{99, 200, 40, A_u_char(91 + x % 2)};
    });
    for (bool legacy : {false, true}) {
      auto effect = expandRegion(f.g, f.transparent);
      const Image out = render(*effect, input, legacy);
      EXPECT_TRUE(out.samePixels(paintRectangles<PF_Pixel8>(input, f.g, f.transparent)));
      // The hand-counted area does not depend on paintRectangles, so a mistake shared by the
      // effect and the reference would still show.
      EXPECT_EQ(painted<PF_Pixel8>(out), f.area);
    }
  }
}

TEST(ExpandRegion, SixteenBitsMissByOneUnit) {
  const PF_Pixel16 c = qz::convert8To16(kRegion);
  const Image input = makeImage<PF_Pixel16>(5, 5, [&](int x, int y) {
    PF_Pixel16 p = c;
    // The centre misses by one unit of blue and the rest by red, so the picture holds no region
    // pixel at all.
    if (x == 2 && y == 2) p.blue = A_u_short(p.blue + 1);  // the same 8-bit colour, not the same 16-bit one
    else p.red = 0;
    return p;
  });
  auto effect = expandRegion(2, true);
  const Image out = render(*effect, input);
  EXPECT_EQ(painted<PF_Pixel16>(out), 0);
  // With nothing to grow, the transparent switch still hides the near miss but leaves its colour
  // alone.
  EXPECT_EQ(out.at<PF_Pixel16>(2, 2).alpha, 0);
  EXPECT_EQ(out.at<PF_Pixel16>(2, 2).blue, c.blue + 1);
}

TEST(ExpandRegion, FloatChannelsMatchWhenTheyRoundAlike) {
  struct Case {
    PF_Pixel8 region;
    PF_PixelFloat pixel;
    bool match;
  };
  const float r = 200 / 255.0f;
  // In the last case blue's 10000 steps would likewise carry into green's 9999 and pass for the
  // region's full green and zero blue.
  const Case cases[] = {
      // 200 / 255 is 7843.137 steps: 7843.437 rounds alike, 7843.537 does not.
      {kRegion, {1, r + 0.00003f, 40 / 255.0f, 90 / 255.0f}, true},
      {kRegion, {1, r + 0.00004f, 40 / 255.0f, 90 / 255.0f}, false},
      // A channel of 1.0 is 10000 steps: folded into one number, green's
      // 10000 would carry into red and (0.0001, 0, 0) would pass for pure green.
      {{255, 0, 255, 0}, {1, 0.0001f, 0, 0}, false},
      {{255, 0, 255, 0}, {1, 0.00004f, 0.99996f, 0}, true},
      {{255, 255, 255, 0}, {1, 1.0f, 0.9999f, 1.0f}, false},
  };
  for (const Case& c : cases) {
    const Image input = makeImage<PF_PixelFloat>(3, 3, [&](int x, int y) {
      // The tested pixel sits in the centre of a 3 x 3 image, so a growth of 1 covers everything:
      // either all nine pixels become paint or none does.
      return x == 1 && y == 1 ? c.pixel : PF_PixelFloat{0.5f, 0.3f, 0.3f, 0.3f};
    });
    auto effect = expandRegion(1, true, c.region);
    const Image out = render(*effect, input);
    // A match paints the exact region colour, the centre included, rather than the slightly
    // different value that matched.
    const PF_PixelFloat paint = atDepth<PF_PixelFloat>({255, c.region.red, c.region.green, c.region.blue});
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(out.at<PF_PixelFloat>(x, y) == paint, c.match) << c.pixel << " at " << x << "," << y;
  }
}

TEST(ExpandRegion, NothingGrowsInFromOutsideTheRenderedArea) {
  const Image input = makeImage<PF_Pixel8>(8, 8, [](int x, int y) {
    return x == 5 && y == 5 ? kRegion : PF_Pixel8{255, 1, 2, 3};
  });
  Image out(8, 8, PixelDepth::U8);
  // The region pixel at (5, 5) with distance 3 would reach back to column and row 2. Only columns
  // and rows 0 to 3 are requested, so pixels 2 and 3 would show any growth from outside.
  out.world().extent_hint = {0, 0, 4, 4};
  auto effect = expandRegion(3, false);
  ASSERT_EQ(effect->smartRender(input, out), PF_Err_NONE);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.at<PF_Pixel8>(x, y), (PF_Pixel8{255, 1, 2, 3}));
  EXPECT_EQ(out.at<PF_Pixel8>(4, 4), (PF_Pixel8{0, 0, 0, 0}));  // outside the block: untouched
}

// Random masks, sizes and distances: the square dilation equals the rectangle
// painting at every depth and on both render paths.
template <class Pixel>
void checkRandomMasks(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Zero width or height gives an empty image, and the distance may exceed the image's size, so
  // clipping on all sides is exercised.
  const int w = uniform(0, 45), h = uniform(0, 30), g = uniform(0, 20);
  // Density is in parts of about 2000: the first choice gives at most some 5% region pixels, the
  // second anything up to nearly all.
  const int density = uniform(0, 1) ? uniform(0, 100) : uniform(0, 2000);  // scattered pixels or long runs
  const bool transparent = uniform(0, 1);
  const Pixel colour = atDepth<Pixel>(kRegion);
  const Image input = makeImage<Pixel>(w, h, [&](int, int) {
    // Green and blue already equal the region's, so red alone decides membership. A random red may
    // match by chance, which does no harm because the reference reads the same image.
    Pixel p = atDepth<Pixel>({A_u_char(uniform(0, 255)), A_u_char(uniform(0, 255)), 40, 90});
    if (uniform(0, 2000) < density) p.red = colour.red;
    return p;
  });
  auto effect = expandRegion(g, transparent);
  const Image want = paintRectangles<Pixel>(input, g, transparent);
  EXPECT_TRUE(render(*effect, input).samePixels(want)) << w << "x" << h << " g " << g;
  // Float is left out of the legacy path, since 32-bit float rendering in After Effects goes
  // through smart render.
  if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>) {
    EXPECT_TRUE(render(*effect, input, true).samePixels(want)) << w << "x" << h << " g " << g;
  }
}

TEST(ExpandRegion, SquareDilationEqualsRectanglePainting) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    // The seed fixes size, distance, density and switch alike for all three depths, so the traced
    // seed is enough to repeat a failure.
    SCOPED_TRACE(seed);
    checkRandomMasks<PF_Pixel8>(seed);
    checkRandomMasks<PF_Pixel16>(seed);
    checkRandomMasks<PF_PixelFloat>(seed);
  }
}

}  // namespace
