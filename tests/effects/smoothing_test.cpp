// Smoothing: the curves and limits, then small hand-made pictures whose every
// output pixel is known, at 8 and 16 bits, and float against 8-bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects/smoothing/arith.h"
#include "effects/smoothing/curves.h"
#include "effects/smoothing/scan.h"
#include "frame/colour.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;

constexpr int kAlphaThreshold = 2, kAlphaPower = 3, kAlphaWeight = 4;
constexpr int kColorThreshold = 7, kColorPower = 8, kColorWeight = 9;

using Picture = std::function<PF_Pixel8(int, int)>;

// An 8-bit picture at another depth: 16-bit by the host's rule, float as v / 255.
Image atDepth(int w, int h, const Picture& f, PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return qz::test::makeImage<PF_Pixel8>(w, h, f);
    case PixelDepth::U16:
      return qz::test::makeImage<PF_Pixel16>(w, h, [&](int x, int y) { return qz::convert8To16(f(x, y)); });
    case PixelDepth::F32:
      return qz::test::makeImage<PF_PixelFloat>(w, h, [&](int x, int y) {
        const PF_Pixel8 p = f(x, y);
        return PF_PixelFloat{p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
      });
  }
  return {};
}

using qz::test::render;

Image renderDefault(const Image& in) {
  auto e = qz::test::openEffect("Smoothing");
  return render(*e, in);
}

// Every pixel of `out` equals `in` except those `changed` names (x, y, pixel).
template <class Pixel>
struct Change {
  int x, y;
  Pixel pixel;
};
template <class Pixel>
void expectOnly(const Image& in, const Image& out, const std::vector<Change<Pixel>>& changed) {
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      Pixel want = in.at<Pixel>(x, y);
      for (const auto& c : changed)
        if (c.x == x && c.y == y) want = c.pixel;
      EXPECT_EQ(out.at<Pixel>(x, y), want) << "pixel " << x << "," << y;
    }
}

// ---------------------------------------------------------------------------
// Parameters, curves and limits

TEST(SmoothingParams, TwoFoldedGroupsOfThreePercentSliders) {
  auto e = qz::test::openEffect("Smoothing");
  ASSERT_EQ(e->paramCount(), 11);
  struct Want {
    int index;
    PF_ParamType kind;
    const char* name;
    double dflt;
  };
  const Want table[] = {
      {1, PF_Param_GROUP_START, "Alpha-AnthiAlias", 0}, {2, PF_Param_FLOAT_SLIDER, "Threshold", 97},
      {3, PF_Param_FLOAT_SLIDER, "Power", 20},          {4, PF_Param_FLOAT_SLIDER, "Weight", 20},
      {5, PF_Param_GROUP_END, "", 0},                   {6, PF_Param_GROUP_START, "Color-AnthiAlias", 0},
      {7, PF_Param_FLOAT_SLIDER, "Threshold", 97},      {8, PF_Param_FLOAT_SLIDER, "Power", 20},
      {9, PF_Param_FLOAT_SLIDER, "Weight", 20},         {10, PF_Param_GROUP_END, "", 0},
  };
  for (const Want& w : table) {
    const PF_ParamDef& d = e->param(w.index);
    SCOPED_TRACE(w.index);
    EXPECT_EQ(d.param_type, w.kind);
    EXPECT_EQ(d.uu.id, w.index);
    EXPECT_EQ(std::string(d.name), w.name);
    if (w.kind == PF_Param_GROUP_START) {
      EXPECT_EQ(d.flags, PF_ParamFlag_START_COLLAPSED);
    }
    if (w.kind == PF_Param_FLOAT_SLIDER) {
      EXPECT_EQ(d.u.fs_d.value, w.dflt);
      EXPECT_EQ(d.u.fs_d.dephault, static_cast<float>(w.dflt));
      EXPECT_EQ(d.u.fs_d.valid_min, 0.0f);
      EXPECT_EQ(d.u.fs_d.valid_max, 100.0f);
      EXPECT_EQ(d.u.fs_d.slider_max, 100.0f);
      EXPECT_EQ(d.u.fs_d.precision, 1);
    }
  }
}

TEST(SmoothingCurves, SineTableAndDefaultCurve) {
  qz::smoothing::Curve sine{}, curve{};
  qz::smoothing::buildSine(sine);
  const std::pair<int, int> sineAt[] = {{0, 0}, {256, 391}, {512, 723}, {768, 945}, {1023, 1022}};
  for (auto [i, v] : sineAt) EXPECT_EQ(sine[i], v) << "sine " << i;
  for (int i = 1; i < 1024; ++i) ASSERT_GE(sine[i], sine[i - 1]) << i;

  qz::smoothing::buildCurve(curve, sine, 0.2, 20.0 / 100 / 5 + 1);
  const std::pair<int, int> curveAt[] = {{0, 0}, {1, 1}, {100, 115}, {256, 294}, {512, 576}, {768, 835}, {974, 1022}};
  for (auto [i, v] : curveAt) EXPECT_EQ(curve[i], v) << "curve " << i;
  for (int i = 975; i < 1024; ++i) EXPECT_EQ(curve[i], 1023) << "curve " << i;
}

TEST(SmoothingLimits, PerDepthFromTheThresholds) {
  using A8 = qz::smoothing::Arith<PF_Pixel8>;
  using A16 = qz::smoothing::Arith<PF_Pixel16>;
  using AF = qz::smoothing::Arith<PF_PixelFloat>;
  struct Case {
    double threshold;
    long long alpha8, colour8, alpha16, colour16;
  };
  const Case cases[] = {
      {97, 53, 504, 983, 2949},
      {0, 255 * 255, 765 * 765, 32768, 3 * 32768},  // no step of a valid pixel counts
      {100, 0, 0, 0, 0},                             // every step counts
      {50, 16192, 146115, 16384, 49152},  // 127 × 127.5, 382 × 382.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    EXPECT_EQ(A8::alphaLimit(c.threshold), c.alpha8);
    EXPECT_EQ(A8::colourLimit(c.threshold), c.colour8);
    EXPECT_EQ(A16::alphaLimit(c.threshold), c.alpha16);
    EXPECT_EQ(A16::colourLimit(c.threshold), c.colour16);
  }
  EXPECT_NEAR(AF::alphaLimit(97), 0.03 * 0.03, 1e-12);
  EXPECT_NEAR(AF::colourLimit(97), 0.09 * 0.09, 1e-12);
  // At the default an 8-bit alpha step of 8 counts and one of 7 does not.
  EXPECT_TRUE(A8::alphaDiffers(100, 108, 53));
  EXPECT_FALSE(A8::alphaDiffers(100, 107, 53));
  EXPECT_TRUE(A16::alphaDiffers(0, 984, 983));
  EXPECT_FALSE(A16::alphaDiffers(984, 1, 983));
}

// ---------------------------------------------------------------------------
// Pictures the effect must leave alone

const PixelDepth kDepths[] = {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32};

TEST(Smoothing, LayersOfTwoPixelsOrLessAreCopied) {
  const std::pair<int, int> sizes[] = {{0, 0}, {0, 4}, {1, 1}, {2, 2}, {2, 9}, {9, 2}, {1, 7}, {7, 1}};
  for (PixelDepth depth : kDepths)
    for (auto [w, h] : sizes) {
      const Image in = qz::test::patternImage(w, h, depth, 5);
      EXPECT_TRUE(renderDefault(in).samePixels(in)) << w << "x" << h << " at " << int(depth);
    }
}

TEST(Smoothing, ZeroThresholdsChangeNothingAt8And16Bits) {
  for (PixelDepth depth : {PixelDepth::U8, PixelDepth::U16}) {
    const Image in = qz::test::patternImage(14, 11, depth, 9);
    auto e = qz::test::openEffect("Smoothing");
    ASSERT_FALSE(render(*e, in).samePixels(in)) << "the picture must be one the defaults change";
    e->setSlider(kAlphaThreshold, 0);
    e->setSlider(kColorThreshold, 0);
    EXPECT_TRUE(render(*e, in).samePixels(in)) << int(depth);
    EXPECT_TRUE(render(*e, in, true).samePixels(in)) << int(depth);
  }
}

TEST(Smoothing, StraightEdgesAreUnchanged) {
  const PF_Pixel8 ink{255, 40, 90, 160}, none{0, 0, 0, 0};
  const Picture edges[] = {
      [&](int, int y) { return y < 3 ? ink : none; },
      [&](int x, int) { return x >= 4 ? ink : none; },
      [&](int x, int) { return x == 3 ? ink : none; },  // a one-pixel line: two opposite edges
  };
  for (PixelDepth depth : {PixelDepth::U8, PixelDepth::U16})
    for (const Picture& f : edges) {
      const Image in = atDepth(8, 7, f, depth);
      EXPECT_TRUE(renderDefault(in).samePixels(in)) << int(depth);
    }
}

// ---------------------------------------------------------------------------
// Alpha stage

TEST(Smoothing, LoneOpaquePixelIsAveragedAndKeepsItsColour) {
  // count = 4: (6 × 255 + 0) / 10 = 153; as a transparent corner its colour is not touched.
  const Picture f = [](int x, int y) { return x == 2 && y == 2 ? PF_Pixel8{255, 10, 20, 30} : PF_Pixel8{}; };
  const Image in8 = atDepth(5, 5, f, PixelDepth::U8);
  expectOnly<PF_Pixel8>(in8, renderDefault(in8), {{2, 2, {153, 10, 20, 30}}});
  const Image in16 = atDepth(5, 5, f, PixelDepth::U16);
  expectOnly<PF_Pixel16>(in16, renderDefault(in16), {{2, 2, {19660, 1285, 2570, 3855}}});  // 6 × 32768 / 10
}

TEST(Smoothing, OnePixelHoleIsFilledOnceFromAbove) {
  // The pixel above the hole is visited first and spills a third of its alpha and its own
  // colour into it; the left, right and lower neighbours then find it filled. The colours
  // differ too little to count as colour edges.
  const Picture f = [](int x, int y) {
    if (x == 2 && y == 2) return PF_Pixel8{0, 0, 0, 0};
    if (x == 2 && y == 1) return PF_Pixel8{255, 100, 100, 100};
    return PF_Pixel8{255, 104, 104, 104};
  };
  const Image in8 = atDepth(5, 5, f, PixelDepth::U8);
  expectOnly<PF_Pixel8>(in8, renderDefault(in8), {{2, 2, {85, 100, 100, 100}}});
  const Image in16 = atDepth(5, 5, f, PixelDepth::U16);
  expectOnly<PF_Pixel16>(in16, renderDefault(in16), {{2, 2, {10922, 12850, 12850, 12850}}});
}

// Opaque below a staircase that climbs one row every `step` columns.
Picture staircase(int step) {
  return [step](int x, int y) { return y >= 1 && x < step * y ? PF_Pixel8{255, 50, 100, 150} : PF_Pixel8{}; };
}

TEST(Smoothing, StaircaseRampsGrowWithTheStep) {
  // Each step's corner lays a ramp from about half a step before it to about half a step
  // after it (stretched by 1.04); the corner, being transparent on two sides, also carries
  // its colour into the ramp's empty half. At 16 bits a ramp value is 32 × the curve entry.
  // The last corner's run reaches the border and counts one more.
  struct Case {
    int step;
    std::vector<std::vector<int>> alpha8, alpha16;  // rows 1 to 3
    int ramped;                                      // changed pixels of row 1
  };
  const Case cases[] = {
      {2,
       {{254, 149, 26, 0, 0, 0, 0, 0}, {255, 255, 254, 149, 26, 0, 0, 0}, {255, 255, 255, 255, 254, 188, 108, 21}},
       {{32736, 19168, 3392, 0, 0, 0, 0, 0},
        {32768, 32768, 32736, 19168, 3392, 0, 0, 0},
        {32768, 32768, 32768, 32768, 32736, 24160, 13888, 2784}},
       3},
      {4,
       {{255, 254, 207, 148, 85, 19, 0, 0, 0, 0, 0, 0, 0, 0},
        {255, 255, 255, 255, 255, 254, 207, 148, 85, 19, 0, 0, 0, 0},
        {255, 255, 255, 255, 255, 255, 255, 255, 255, 254, 207, 148, 85, 19}},
       {{32768, 32736, 26656, 19136, 11008, 2464, 0, 0, 0, 0, 0, 0, 0, 0},
        {32768, 32768, 32768, 32768, 32768, 32736, 26656, 19136, 11008, 2464, 0, 0, 0, 0},
        {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32736, 26656, 19136, 11008, 2464}},
       5},
      {6,
       {{255, 255, 254, 226, 189, 148, 106, 61, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {255, 255, 255, 255, 255, 255, 255, 255, 254, 226, 189, 148, 106, 61, 16, 0, 0, 0, 0, 0},
        {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 254, 218, 173, 123, 71, 17}},
       {{32768, 32768, 32736, 29120, 24288, 19104, 13632, 7936, 2112, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32736, 29120, 24288, 19104, 13632, 7936, 2112, 0, 0, 0,
         0, 0},
        {32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32736, 28128,
         22272, 15904, 9216, 2304}},
       7},
  };
  const PF_Pixel8 ink8{255, 50, 100, 150};
  const PF_Pixel16 ink16 = qz::convert8To16(ink8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const int w = 3 * c.step + 2, h = 5;
    const Image in8 = atDepth(w, h, staircase(c.step), PixelDepth::U8);
    const Image in16 = atDepth(w, h, staircase(c.step), PixelDepth::U16);
    std::vector<Change<PF_Pixel8>> want8;
    std::vector<Change<PF_Pixel16>> want16;
    for (int y = 1; y <= 3; ++y)
      for (int x = 0; x < w; ++x) {
        const int a8 = c.alpha8[y - 1][x], a16 = c.alpha16[y - 1][x];
        want8.push_back({x, y, a8 ? PF_Pixel8{A_u_char(a8), ink8.red, ink8.green, ink8.blue} : PF_Pixel8{}});
        want16.push_back({x, y, a16 ? PF_Pixel16{A_u_short(a16), ink16.red, ink16.green, ink16.blue} : PF_Pixel16{}});
      }
    const Image out8 = renderDefault(in8);
    expectOnly(in8, out8, want8);
    expectOnly(in16, renderDefault(in16), want16);
    int ramped = 0;
    for (int x = 0; x < w; ++x) ramped += !(out8.at<PF_Pixel8>(x, 1) == in8.at<PF_Pixel8>(x, 1));
    EXPECT_EQ(ramped, c.ramped);
  }
}

TEST(Smoothing, CornerWithAMoreOpaqueNeighbourKeepsItsPixel) {
  // (2, 2) has alpha 128, an opaque left and an empty upper neighbour: it is left as
  // copied, and its dark colour (a speck the colour stage would lighten) stays. The
  // pixel after it is still visited: a stair-corner speck, averaged to
  // (255 + 128 + 128 + 0 + 128) / 5 = 127.
  const int alpha[5][6] = {{255, 255, 255, 255, 255, 255},
                           {255, 0, 0, 255, 0, 255},
                           {255, 255, 128, 128, 0, 255},
                           {255, 128, 128, 128, 0, 255},
                           {255, 255, 255, 128, 0, 255}};
  const Picture f = [&](int x, int y) {
    const auto a = A_u_char(alpha[y][x]);
    return x == 2 && y == 2 ? PF_Pixel8{a, 10, 10, 10} : PF_Pixel8{a, 200, 200, 200};
  };
  const Image in8 = atDepth(6, 5, f, PixelDepth::U8);
  expectOnly<PF_Pixel8>(in8, renderDefault(in8), {{3, 2, {127, 200, 200, 200}}});
  const Image in16 = atDepth(6, 5, f, PixelDepth::U16);
  expectOnly<PF_Pixel16>(in16, renderDefault(in16), {{3, 2, {16422, 25700, 25700, 25700}}});
}

// Pictures drawn as text: '#' opaque ink, '.' transparent.
Picture drawn(std::vector<std::string> rows, PF_Pixel8 ink) {
  return [rows = std::move(rows), ink](int x, int y) { return rows[y][x] == '#' ? ink : PF_Pixel8{}; };
}

TEST(Smoothing, TipsOfAOnePixelLineTaper) {
  // Both ends have three differing neighbours. The right end runs left along the line
  // while both flanks stay empty (4 pixels): a ramp over columns 3 … 5 as on a staircase.
  // The left end has an opaque pixel above-left, so it runs into the empty column 0
  // (to the border: 2) and rises over columns 0 … 3 towards the line; being a
  // transparent corner it carries its colour into column 0. The right end's ramp,
  // visited later, wins at column 3.
  const Picture f = drawn({"..........", "#.........", ".#####....", "..........", ".........."}, {255, 50, 100, 150});
  const Image in8 = atDepth(10, 5, f, PixelDepth::U8);
  const int alpha8[] = {8, 95, 176, 254, 149, 26};
  std::vector<Change<PF_Pixel8>> want8;
  for (int x = 0; x < 6; ++x) want8.push_back({x, 2, {A_u_char(alpha8[x]), 50, 100, 150}});
  expectOnly(in8, renderDefault(in8), want8);

  const Image in16 = atDepth(10, 5, f, PixelDepth::U16);
  const int alpha16[] = {1120, 12288, 22720, 32736, 19168, 3392};
  std::vector<Change<PF_Pixel16>> want16;
  for (int x = 0; x < 6; ++x) want16.push_back({x, 2, {A_u_short(alpha16[x]), 6425, 12850, 19275}});
  expectOnly(in16, renderDefault(in16), want16);
}

TEST(Smoothing, HalfTransparentPixelShortensTheLeftRun) {
  // The corner at (2, 1) runs left to the border (3). Its right run, under the empty
  // step, meets (5, 1) at alpha 128, between the two sides: it counts it and stops,
  // and the left run drops to 2, so the ramp covers columns 1 … 4 rather than 0 … 4.
  // (5, 1) itself is a speck: (6 × 128 + 255) / 10 = 102; (6, 2) is the next corner.
  const int alpha[4][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                           {255, 255, 255, 0, 0, 128, 0, 0},
                           {255, 255, 255, 255, 255, 255, 255, 0},
                           {255, 255, 255, 255, 255, 255, 255, 255}};
  const Picture f = [&](int x, int y) { return PF_Pixel8{A_u_char(alpha[y][x]), 50, 100, 150}; };
  const Image in8 = atDepth(8, 4, f, PixelDepth::U8);
  expectOnly<PF_Pixel8>(in8, renderDefault(in8),
                        {{1, 1, {254, 50, 100, 150}},
                         {2, 1, {188, 50, 100, 150}},
                         {3, 1, {108, 50, 100, 150}},
                         {4, 1, {21, 50, 100, 150}},
                         {5, 1, {102, 50, 100, 150}},
                         {6, 2, {245, 50, 100, 150}},
                         {7, 2, {39, 50, 100, 150}}});
  const Image in16 = atDepth(8, 4, f, PixelDepth::U16);
  expectOnly<PF_Pixel16>(in16, renderDefault(in16),
                         {{1, 1, {32736, 6425, 12850, 19275}},
                          {2, 1, {24160, 6425, 12850, 19275}},
                          {3, 1, {13888, 6425, 12850, 19275}},
                          {4, 1, {2784, 6425, 12850, 19275}},
                          {5, 1, {13145, 6425, 12850, 19275}},
                          {6, 2, {31584, 6425, 12850, 19275}},
                          {7, 2, {5024, 6425, 12850, 19275}}});
}

TEST(Smoothing, CopiedColourIsHeldToTheMaximumAt16Bits) {
  // A transparent corner copies its colour from itself on; a red above 32768 arrives as 32768.
  const Image in = qz::test::makeImage<PF_Pixel16>(14, 5, [](int x, int y) {
    return y >= 1 && x < 4 * y ? PF_Pixel16{32768, 40000, 100, 200} : PF_Pixel16{};
  });
  const Image out = renderDefault(in);
  const int red[] = {40000, 40000, 40000, 32768, 32768, 32768, 0};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(out.at<PF_Pixel16>(x, 1).red, red[x]) << x;
}

// ---------------------------------------------------------------------------
// Colour stage

Picture speck(PF_Pixel8 around, PF_Pixel8 centre) {
  return [=](int x, int y) { return x == 2 && y == 2 ? centre : around; };
}

TEST(Smoothing, DarkSpeckPullsItsNeighboursBrightSpeckDoesNot) {
  // Centre: mix((4 × n + 12 × c) >> 4, c) with weight 0.2, e.g. red (800 + 480) >> 4 = 80,
  // 80 × 0.8 + 40 × 0.2 = 72. A neighbour of a dark speck: mix(trunc((c + 4 × n) / 5),
  // (c + n) / 2), red 168 × 0.8 + 120 × 0.2 = 158. Alpha is never written.
  const PF_Pixel8 light{255, 200, 180, 160}, dark{255, 40, 50, 60};
  {
    const Image in = atDepth(5, 5, speck(light, dark), PixelDepth::U8);
    const PF_Pixel8 pulled{255, 158, 146, 134};
    expectOnly<PF_Pixel8>(in, renderDefault(in),
                          {{2, 2, {255, 72, 75, 80}}, {1, 2, pulled}, {3, 2, pulled}, {2, 1, pulled}, {2, 3, pulled}});
  }
  {
    const Image in = atDepth(5, 5, speck(light, dark), PixelDepth::U16);
    const PF_Pixel16 pulled{32768, 20354, 18786, 17219};
    expectOnly<PF_Pixel16>(
        in, renderDefault(in),
        {{2, 2, {32768, 9252, 9765, 10279}}, {1, 2, pulled}, {3, 2, pulled}, {2, 1, pulled}, {2, 3, pulled}});
  }
  const PF_Pixel8 grey{255, 100, 110, 120}, bright{255, 240, 230, 220};
  {
    const Image in = atDepth(5, 5, speck(grey, bright), PixelDepth::U8);
    expectOnly<PF_Pixel8>(in, renderDefault(in), {{2, 2, {255, 212, 206, 200}}});
  }
  {
    const Image in = atDepth(5, 5, speck(grey, bright), PixelDepth::U16);
    expectOnly<PF_Pixel16>(in, renderDefault(in), {{2, 2, {32768, 27241, 26471, 25699}}});
  }
}

TEST(Smoothing, BumpIsAveragedWithTheThreeNeighboursItSticksInto) {
  // A dark pixel sticking out of a dark area into a light one: its one same neighbour
  // (left) and both diagonals beside it match, so it becomes mix((3 × light + dark) >> 2,
  // dark), red (600 + 40) >> 2 = 160, 160 × 0.8 + 40 × 0.2 = 136. The light corners
  // beside it have a darker differing neighbour and are left alone.
  const PF_Pixel8 dark{255, 40, 40, 40}, light{255, 200, 180, 160};
  const Picture f = [&](int x, int y) { return x < 2 || (x == 2 && y == 2) ? dark : light; };
  const Image in8 = atDepth(5, 5, f, PixelDepth::U8);
  expectOnly<PF_Pixel8>(in8, renderDefault(in8), {{2, 2, {255, 136, 124, 112}}});
  const Image in16 = atDepth(5, 5, f, PixelDepth::U16);
  expectOnly<PF_Pixel16>(in16, renderDefault(in16), {{2, 2, {32768, 17476, 15933, 14392}}});
}

TEST(Smoothing, ColourCornerSpeckNextToTransparencyIsKept) {
  // (2, 2) is the convex corner of a dark block in a light area; its left and upper
  // neighbours agree, so it would be averaged ((3 × 40 + 2 × 200) / 5 = 104 in red),
  // unless one of its neighbours is transparent. The transparent pixel above it is
  // filled once, by (1, 1), the first pixel to see it (85, light colour).
  const PF_Pixel8 dark{255, 40, 40, 40}, light{255, 200, 180, 160};
  auto picture = [&](A_u_char aboveAlpha) {
    return [=](int x, int y) {
      if (x == 2 && y == 1) return PF_Pixel8{aboveAlpha, light.red, light.green, light.blue};
      return x >= 2 && y >= 2 ? dark : light;
    };
  };
  {
    const Image in = atDepth(5, 5, picture(0), PixelDepth::U8);
    expectOnly<PF_Pixel8>(in, renderDefault(in), {{2, 1, {85, 200, 180, 160}}});
    const Image opaque = atDepth(5, 5, picture(255), PixelDepth::U8);
    expectOnly<PF_Pixel8>(opaque, renderDefault(opaque), {{2, 2, {255, 104, 96, 88}}});
  }
  {
    const Image in = atDepth(5, 5, picture(0), PixelDepth::U16);
    expectOnly<PF_Pixel16>(in, renderDefault(in), {{2, 1, {10922, 25700, 23130, 20560}}});
    const Image opaque = atDepth(5, 5, picture(255), PixelDepth::U16);
    expectOnly<PF_Pixel16>(opaque, renderDefault(opaque), {{2, 2, {32768, 13364, 12336, 11308}}});
  }
}

TEST(Smoothing, ColourThresholdZeroLeavesColourAloneAlphaStillSmoothed) {
  // A dark speck inside a staircase: with the colour threshold at 0 only the alpha ramps
  // remain, and colour changes only where a ramp carried the corner's colour into empty pixels.
  const Picture f = [](int x, int y) {
    PF_Pixel8 p = staircase(4)(x, y);
    if (x == 2 && y == 3) p = {255, 0, 0, 0};
    return p;
  };
  auto check = [&]<class Pixel>(PixelDepth depth) {
    const Image in = atDepth(14, 6, f, depth);
    auto e = qz::test::openEffect("Smoothing");
    EXPECT_FALSE(render(*e, in).at<Pixel>(2, 3) == in.at<Pixel>(2, 3)) << "the speck is smoothed by default";
    e->setSlider(kColorThreshold, 0);
    const Image out = render(*e, in);
    bool alphaChanged = false;
    for (int y = 0; y < in.height(); ++y)
      for (int x = 0; x < in.width(); ++x) {
        const Pixel a = in.at<Pixel>(x, y), b = out.at<Pixel>(x, y);
        alphaChanged |= a.alpha != b.alpha;
        if (a.alpha != 0) {
          EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue) << x << "," << y;
        }
      }
    EXPECT_TRUE(alphaChanged);
  };
  check.operator()<PF_Pixel8>(PixelDepth::U8);
  check.operator()<PF_Pixel16>(PixelDepth::U16);
}

// ---------------------------------------------------------------------------
// Curves follow the sliders from one render to the next

TEST(Smoothing, CurvesFollowWeightAndPowerBetweenRenders) {
  const Image in = atDepth(14, 5, staircase(4), PixelDepth::U8);
  auto e = qz::test::openEffect("Smoothing");
  auto row1 = [&](const Image& out) {
    std::vector<int> r;
    for (int x = 1; x <= 5; ++x) r.push_back(out.at<PF_Pixel8>(x, 1).alpha);
    return r;
  };
  const std::vector<int> defaults{254, 207, 148, 85, 19};
  EXPECT_EQ(row1(render(*e, in)), defaults);
  e->setSlider(kAlphaWeight, 100);  // all sine
  EXPECT_EQ(row1(render(*e, in)), (std::vector<int>{254, 244, 192, 117, 26}));
  e->setSlider(kAlphaWeight, 20);
  e->setSlider(kAlphaPower, 100);  // stretched by 1.2
  EXPECT_EQ(row1(render(*e, in)), (std::vector<int>{254, 248, 190, 128, 62}));
  EXPECT_EQ(row1(render(*e, in, true)), (std::vector<int>{254, 248, 190, 128, 62}));
  e->setSlider(kAlphaPower, 20);
  EXPECT_EQ(row1(render(*e, in)), defaults);
  // The colour sliders do not shape alpha ramps.
  e->setSlider(kColorWeight, 100);
  e->setSlider(kColorPower, 100);
  EXPECT_EQ(row1(render(*e, in)), defaults);
}

// ---------------------------------------------------------------------------
// Depths agree

TEST(Smoothing, FloatAgreesWith8BitWithinTruncation) {
  // The integer depths truncate each stored average, mix or ramp value, float does not.
  // Alpha results are one truncation (< 1 step of 255); colour results mix two truncated
  // values and truncate again (< 2 steps).
  const Picture artwork = [](int x, int y) {
    const int dx = x - 11, dy = y - 9;
    if (dx * dx + 2 * dy * dy < 60) return PF_Pixel8{255, 230, 60, 40};  // a jagged disc
    if (y == 15 && x > 3 && x < 19) return PF_Pixel8{255, 20, 20, 20};     // a thin line
    if (x == 3 && y == 3) return PF_Pixel8{255, 20, 20, 20};              // a lone pixel
    if (x > 14 && y < 5) return PF_Pixel8{160, 90, 200, 90};              // a half-transparent block
    return PF_Pixel8{0, 0, 0, 0};
  };
  const Picture pictures[] = {artwork, staircase(5), speck({255, 200, 180, 160}, {255, 40, 50, 60}),
                              speck({255, 100, 110, 120}, {255, 240, 230, 220})};
  const std::pair<int, int> sizes[] = {{23, 19}, {17, 6}, {5, 5}, {5, 5}};
  for (int i = 0; i < 4; ++i) {
    const auto [w, h] = sizes[i];
    const Image in8 = atDepth(w, h, pictures[i], PixelDepth::U8);
    const Image out8 = renderDefault(in8);
    ASSERT_FALSE(out8.samePixels(in8)) << "picture " << i;
    const Image outF = renderDefault(atDepth(w, h, pictures[i], PixelDepth::F32));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const PF_Pixel8 a = out8.at<PF_Pixel8>(x, y);
        const PF_PixelFloat b = outF.at<PF_PixelFloat>(x, y);
        SCOPED_TRACE(::testing::Message() << "picture " << i << " pixel " << x << "," << y);
        EXPECT_NEAR(b.alpha * 255.0, a.alpha + 0.5, 0.5 + 1e-3);
        EXPECT_NEAR(b.red * 255.0, a.red + 1.0, 1.0 + 1e-3);
        EXPECT_NEAR(b.green * 255.0, a.green + 1.0, 1.0 + 1e-3);
        EXPECT_NEAR(b.blue * 255.0, a.blue + 1.0, 1.0 + 1e-3);
      }
  }
}

TEST(Smoothing, LegacyRenderMatchesSmartRender) {
  for (PixelDepth depth : {PixelDepth::U8, PixelDepth::U16}) {
    const Image in = qz::test::patternImage(19, 13, depth, 4);
    auto e = qz::test::openEffect("Smoothing");
    e->setSlider(kAlphaThreshold, 88);
    e->setSlider(kAlphaPower, 70);
    e->setSlider(kAlphaWeight, 35);
    e->setSlider(kColorThreshold, 91);
    e->setSlider(kColorPower, 10);
    e->setSlider(kColorWeight, 65);
    EXPECT_TRUE(render(*e, in, true).samePixels(render(*e, in))) << int(depth);
  }
}

// ---------------------------------------------------------------------------
// The scan that passes over calm pixels skips only pixels both stages leave alone

template <class Pixel>
void checkScan(const Image& in, double threshold) {
  using namespace qz::smoothing;
  Image out = in;
  const Settings s = Settings::from({threshold, 20, 20, threshold, 20, 20});
  const CurveSet curves = makeCurves(s);
  const Context<Pixel> c(in.world(), out.world(), in.width(), in.height(), s, curves);
  const auto bound = calmBound(c);
  std::vector<int> narrow(in.width()), wide(in.width());
  for (int y = 1; y + 1 < in.height(); ++y) {
    const Pixel *up = &in.at<Pixel>(0, y - 1), *mid = &in.at<Pixel>(0, y), *down = &in.at<Pixel>(0, y + 1);
    const int n = scanRow(up, mid, down, in.width(), bound, narrow.data());
    ASSERT_EQ(scanRowWide(up, mid, down, in.width(), bound, wide.data()), n);
    ASSERT_TRUE(std::equal(narrow.begin(), narrow.begin() + n, wide.begin())) << "row " << y;
    for (int x = 1, i = 0; x + 1 < in.width(); ++x) {
      if (i < n && narrow[i] == x) {
        ++i;
        continue;
      }
      ASSERT_TRUE(leftAlone(c, up, mid, down, x)) << "skipped " << x << "," << y << " at threshold " << threshold;
    }
  }
}

TEST(SmoothingScan, SkipsOnlyPixelsBothStagesLeaveAlone) {
  // Gentle gradients (calm at the default), steps just at and beyond the limits, and
  // flat runs long enough for whole blocks.
  const Picture ramps = [](int x, int y) {
    const int band = (x / 37 + y) % 4;
    const auto v = A_u_char(band == 0 ? x * 2 : band == 1 ? 128 : band == 2 ? (x % 9) * 7 : (x / 5) * 8);
    return PF_Pixel8{A_u_char(255 - (x % 11 == 0 ? (y % 3) * 8 : 0)), v, A_u_char(v / 2), A_u_char(255 - v)};
  };
  const double thresholds[] = {97, 100, 0, 50, 99.5};
  for (double t : thresholds) {
    checkScan<PF_Pixel8>(atDepth(131, 9, ramps, PixelDepth::U8), t);
    checkScan<PF_Pixel16>(atDepth(131, 9, ramps, PixelDepth::U16), t);
    checkScan<PF_PixelFloat>(atDepth(131, 9, ramps, PixelDepth::F32), t);
  }
  // Float values the integer depths never see.
  Image odd = atDepth(131, 5, ramps, PixelDepth::F32);
  const float specials[] = {std::nanf(""), INFINITY, -INFINITY, -0.0f, 1e-40f, 3.5f, -2.0f};
  for (int i = 0; i < 40; ++i) {
    float* channel = &odd.at<PF_PixelFloat>((i * 29) % 131, 1 + i % 3).alpha + i % 4;
    *channel = specials[i % 7];
  }
  for (double t : thresholds) checkScan<PF_PixelFloat>(odd, t);
}

// ---------------------------------------------------------------------------
// Writes stay inside each row, whatever the picture

TEST(Smoothing, NoWriteReachesRowPadding) {
  // Hard-edged noise: every channel 0 or full, so that edges, runs and ramps are everywhere.
  const Picture noise = [](int x, int y) {
    unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + 12345);
    v ^= v >> 7, v *= 2654435761u, v ^= v >> 15;
    auto bit = [&](int b) { return A_u_char((v >> b) & 1 ? 255 : 0); };
    return PF_Pixel8{A_u_char((v >> 4) % 4 ? 255 : 0), bit(9), bit(10), bit(11)};
  };
  const std::pair<int, int> sizes[] = {{3, 3}, {3, 17}, {17, 3}, {4, 4}, {31, 29}};
  for (PixelDepth depth : kDepths)
    for (auto [w, h] : sizes) {
      const Image in = atDepth(w, h, noise, depth);
      Image out(w, h, depth);
      for (int y = 0; y < h; ++y) std::memset(out.rowData(y), 0xA5, out.rowBytes());
      auto e = qz::test::openEffect("Smoothing");
      e->setSlider(kAlphaPower, 100);
      e->setSlider(kColorPower, 100);
      ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
      EXPECT_FALSE(out.samePixels(in));
      const std::size_t used = static_cast<std::size_t>(w) * qz::host::pixelSize(depth);
      for (int y = 0; y < h; ++y)
        for (std::size_t b = used; b < out.rowBytes(); ++b)
          ASSERT_EQ(out.rowData(y)[b], 0xA5) << w << "x" << h << " row " << y << " byte " << b;
    }
}

}  // namespace
