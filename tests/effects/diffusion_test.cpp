// Diffusion: four grown and blurred masks of one colour laid over the picture.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "effects/diffusion/mask_blend.h"
#include "effects/diffusion/seed.h"
#include "effects/diffusion/spread.h"
#include "frame/covered_rows.h"
#include "frame/exact_colour.h"
#include "frame/colour.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;
using host::PixelDepth;
using host::Service;

// Parameter indices.
constexpr int kColour = 1, kAmount = 36, kExpansion = 37, kIntensity = 38, kMode = 39;
// The 16 ignore slots lie in pairs from index 3, a checkbox and then its colour: slot 0 uses 3 and
// 4, slot 15 uses 33 and 34, just before the group end at 35.
constexpr int ignoreCheckbox(int i) { return 3 + 2 * i; }
constexpr int ignoreColour(int i) { return 4 + 2 * i; }

// The rest of the tests reach parameters by index alone, so this one pins the index, name, range
// and default that they rely on. Names are converted from Shift-JIS before they are compared.
TEST(Diffusion, DeclaresItsForty) {
  auto e = test::openEffect("Diffusion");
  ASSERT_EQ(e->paramCount(), 40);
  EXPECT_EQ(test::fromSjis(e->param(kColour).name), "拡散色");
  EXPECT_EQ(test::fromSjis(e->param(2).name), "拡散無視色");
  EXPECT_EQ(e->param(2).param_type, PF_Param_GROUP_START);
  EXPECT_EQ(test::fromSjis(e->param(ignoreCheckbox(0)).name), "無視色0実行");
  EXPECT_EQ(test::fromSjis(e->param(ignoreColour(15)).name), "無視色15");
  EXPECT_EQ(e->param(ignoreColour(15)).u.cd.value, (PF_Pixel8{255, 0, 0, 0}));
  EXPECT_EQ(e->param(35).param_type, PF_Param_GROUP_END);
  EXPECT_EQ(test::fromSjis(e->param(kAmount).name), "拡散量");
  EXPECT_EQ(e->param(kAmount).u.fs_d.valid_min, 5.0f);
  EXPECT_EQ(e->param(kAmount).u.fs_d.value, 30.0);
  EXPECT_EQ(test::fromSjis(e->param(kExpansion).name), "ピクセル拡張量");
  EXPECT_EQ(e->param(kExpansion).u.sd.valid_max, 20);
  EXPECT_EQ(e->param(kExpansion).u.sd.value, 3);
  EXPECT_EQ(test::fromSjis(e->param(kIntensity).name), "光強度");
  EXPECT_EQ(e->param(kIntensity).u.fs_d.value, 1.0);
  EXPECT_EQ(test::fromSjis(e->param(kMode).u.pd.u.namesptr), "通常|乗算|スクリーン|加算|減算");
  // Popup values count from 1 in the order of the names above, so 1 is normal, 2 multiply, 3
  // screen, 4 add and 5 subtract. The mode numbers in the blend tests below are these entries.
  EXPECT_EQ(e->param(kMode).u.pd.dephault, 1);
}

// Reads the radii back from the host call log instead of judging them from pixels. Entry k of the
// log is compared with mask k, so the masks must also be blurred in their order.
TEST(Diffusion, BlurRadiiFollowTheAmount) {
  struct Case {
    double amount;
    double radii[4];
  };
  // The values fit the amount times 1, 0.6, 0.25 and 0.15, with nothing below 5: amount 30 gives
  // 30, 18, 7.5 and, in place of 4.5, 5. At the smallest amount the four radii coincide.
  const Case cases[] = {{5, {5, 5, 5, 5}}, {30, {30, 18, 7.5, 5}}, {100, {100, 60, 25, 15}}, {12.5, {12.5, 7.5, 5, 5}}};
  for (const Case& c : cases) {
    auto e = test::openEffect("Diffusion");
    e->setSlider(kAmount, c.amount);
    const Image input = test::patternImage(9, 7, PixelDepth::U8, 2);
    Image output(9, 7, PixelDepth::U8);
    ASSERT_EQ(e->smartRender(input, output), PF_Err_NONE);
    const auto blurs = callLog(*e).of(Service::AegpFastBlur);
    // This has to be an ASSERT, because the loop below indexes four entries and would read past
    // the end of a shorter log.
    ASSERT_EQ(blurs.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(blurs[k].radius, c.radii[k]) << "amount " << c.amount << " mask " << k;
      EXPECT_EQ(blurs[k].quality, PF_Quality_LO);
      EXPECT_EQ(blurs[k].mode, PF_MF_Alpha_PREMUL);
    }
    // One registration serves the whole render; it is not repeated for each of the four blurs.
    EXPECT_EQ(callLog(*e).count(Service::RegisterWithAEGP), 1);
    EXPECT_TRUE(test::noLeaks(*e));
  }
}

TEST(Diffusion, GrowthDistancesFollowTheExpansion) {
  struct Case {
    std::int32_t expansion;
    int growth[4];
  };
  // The values fit the expansion times 1, 0.7, 0.5 and 0.3, cut to whole pixels and at least 1:
  // expansion 3 gives 3, 2.1, 1.5 and 0.9, so 3, 2, 1 and 1. A negative expansion also ends at 1,
  // so a mask still reaches beyond its seeds.
  const Case cases[] = {{1, {1, 1, 1, 1}}, {3, {3, 2, 1, 1}}, {20, {20, 14, 10, 6}}, {-4, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    const diffusion::Spread s = diffusion::spreadOf(30, c.expansion);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.growth[k], c.growth[k]) << "expansion " << c.expansion << " mask " << k;
  }
}

// Seeds as drawn: '#' a matching pixel, then what one mask covers.
std::vector<std::uint8_t> grid(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> g;
  // The rows are joined in raster order, so pixel (x, y) is at y * width + x, the layout in which
  // forCoveredRows takes its matches.
  for (const auto& r : rows)
    for (char c : r) g.push_back(c == '#');
  return g;
}

TEST(Diffusion, SeedsWholeRectanglesCutAtTheEdges) {
  struct Case {
    int growth;
    std::vector<std::string> matches, covered;
  };
  // In the first case the match is at (1, 2) with growth 2: columns -1 to 3 are cut to 0 to 3, and
  // rows 0 to 4 are covered, which leaves row 5 clear. In the last case twice the growth no longer
  // fits a 32-bit int, so the reach must be cut at the image without such a sum.
  const Case cases[] = {
      // A single pixel near the left edge: rows and columns within 2, cut at the image.
      {2,
       {".......", ".......", ".#.....", ".......", ".......", "......."},
       {"####...", "####...", "####...", "####...", "####...", "......."}},
      // A run touching the right edge reaches the last column and no further.
      {1, {"....###", ".......", "......."}, {"...####", "...####", "......."}},
      // Two runs in two rows: the union of their rectangles.
      {1, {"#......", ".......", ".....#."}, {"##.....", "##..###", "....###"}},
      // Growth far beyond the image covers all of it.
      {2000000000, {"...", "..#"}, {"###", "###"}},
  };
  for (const Case& c : cases) {
    const int w = int(c.matches[0].size()), h = int(c.matches.size());
    // The 9 is neither of the values a covered row may hold. A row that is not handed to the
    // callback keeps its 9s and fails the comparison, so rows without any coverage must be
    // reported too, as zeros.
    std::vector<std::uint8_t> covered(std::size_t(w) * std::size_t(h), 9);
    forCoveredRows(grid(c.matches).data(), w, h, c.growth, [&](int y, const std::uint8_t* row) {
      std::copy(row, row + w, covered.begin() + std::ptrdiff_t(y) * w);
    });
    EXPECT_EQ(covered, grid(c.covered)) << "growth " << c.growth;
  }
}

// Random pictures of the colour (any alpha, transparent too), near misses
// and other pixels: each of the four masks, written row by row as the input
// is read, is its growth's rectangles painted one by one, the colour's alpha
// over them, zero elsewhere and over the padding, at every depth.
template <class Pixel>
void seedsArePainted() {
  // The fixed seed makes the pictures the same on each run, so a failure can be repeated.
  std::mt19937 rng(21);
  const Pixel colour = test::atDepth<Pixel>(PF_Pixel8{180, 200, 100, 50});
  Pixel nearMiss = colour;
  // One 8-bit step in a single channel, blue 51 for 50, is enough to make a pixel a different
  // colour that must not seed.
  nearMiss.blue = test::atDepth<Pixel>(PF_Pixel8{0, 0, 0, 51}).blue;
  const Pixel other = test::atDepth<Pixel>(PF_Pixel8{255, 9, 9, 9});
  // One kind in ten is the colour and one the near miss. Seeds are therefore sparse enough for the
  // rectangles of the small growths to leave gaps in the larger pictures.
  std::uniform_int_distribution<int> kind(0, 9), alpha(0, 255);
  for (int w : {1, 2, 5, 19, 40})
    for (int h : {1, 3, 26}) {
      const Image in = test::makeImage<Pixel>(w, h, [&](int, int) {
        const int k = kind(rng);
        Pixel p = k == 0 ? colour : k == 1 ? nearMiss : other;
        // The seed's own alpha varies while the mask is expected to hold the alpha of the colour,
        // here 180 at 8 bits. A mask that copied the alpha of the picture would fail.
        if (k == 0) p.alpha = test::atDepth<Pixel>(PF_Pixel8{A_u_char(alpha(rng)), 0, 0, 0}).alpha;
        return p;
      });
      std::vector<std::uint8_t> marks;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) marks.push_back(sameColour(in.at<Pixel>(x, y), colour));
      // The growths are in no sorted order, so the masks cannot rely on each one being smaller
      // than the last. 60 exceeds the largest width and height, 40 and 26, so a single seed
      // anywhere fills the last mask.
      const int growth[4] = {7, 2, 1, 60};
      std::array<Image, 4> masks = {Image(w, h, test::depthOf<Pixel>(), 12), Image(w, h, test::depthOf<Pixel>(), 12),
                                    Image(w, h, test::depthOf<Pixel>(), 12), Image(w, h, test::depthOf<Pixel>(), 12)};
      // The masks start full of a non-zero byte, padding included, so any byte that seedMasks
      // leaves unwritten shows up in the memcmp below.
      for (Image& m : masks)
        for (int y = 0; y < h; ++y) std::memset(m.rowData(y), 0x3C, m.rowBytes());
      diffusion::seedMasks(in.world(), Extent{w, h}, colour, growth,
                           {&masks[0].world(), &masks[1].world(), &masks[2].world(), &masks[3].world()});
      for (int k = 0; k < 4; ++k) {
        // The expected mask is built the slow way: for each mark, its whole rectangle is painted,
        // clipped to the image with both ends included. Overlaps do no harm, since the same alpha
        // is written again.
        Image want(w, h, test::depthOf<Pixel>(), 12);
        for (int y = 0; y < h; ++y) std::memset(want.rowData(y), 0, want.rowBytes());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (marks[std::size_t(y) * w + x])
              for (int v = std::max(0, y - growth[k]); v <= std::min(h - 1, y + growth[k]); ++v)
                for (int u = std::max(0, x - growth[k]); u <= std::min(w - 1, x + growth[k]); ++u)
                  want.at<Pixel>(u, v).alpha = colour.alpha;
        // Whole rows are compared as bytes, so colour channels and padding must be zero as well.
        // At float even a negative zero would count as a difference.
        for (int y = 0; y < h; ++y)
          ASSERT_EQ(std::memcmp(masks[k].rowData(y), want.rowData(y), want.rowBytes()), 0)
              << host::depthName(in.depth()) << " " << w << "x" << h << " mask " << k << " row " << y;
      }
    }
}

TEST(Diffusion, SeedsAreTheRectanglesPaintedOneByOneAtEveryDepth) {
  seedsArePainted<PF_Pixel8>();
  seedsArePainted<PF_Pixel16>();
  seedsArePainted<PF_PixelFloat>();
}

// A 31 x 31 field of the diffusion colour D with one other pixel in the middle:
// with amount 5 all four masks are at their maximum there after the blur, so
// each mask weighs 1.
template <class Pixel>
Image fieldWithCentre(Pixel d, Pixel centre) {
  // The centre does not seed, but a growth of at least 1 from its neighbours closes the hole in
  // each mask. It lies 15 pixels from every edge, three times the blur radius of 5.
  return test::makeImage<Pixel>(31, 31, [&](int x, int y) { return x == 15 && y == 15 ? centre : d; });
}

// Expansion and intensity stay at their defaults, 3 and 1. The amount of 5 gives the four masks
// the same radius, and the mode is the popup entry, counted from 1.
std::unique_ptr<host::EffectInstance> diffusionOf(PF_Pixel8 colour, int mode) {
  auto e = test::openEffect("Diffusion");
  e->setColor(kColour, colour);
  e->setSlider(kAmount, 5);
  e->setPopup(kMode, mode);
  return e;
}

// At weight 1 the normal blend is O * 0 + D * 1, so nothing of the old colour is left and the
// three later blends change nothing more. The alpha still comes from the input, as 77 does in the
// first block.
TEST(Diffusion, FullWeightTakesTheColourExactlyInNormalMode) {
  const PF_Pixel8 d8{255, 200, 100, 50};
  {
    auto e = diffusionOf(d8, 1);
    const Image in = fieldWithCentre(d8, PF_Pixel8{77, 10, 250, 128});
    Image out(31, 31, PixelDepth::U8);
    ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
    EXPECT_EQ(out.at<PF_Pixel8>(15, 15), (PF_Pixel8{77, 200, 100, 50}));
  }
  {
    auto e = diffusionOf(d8, 1);
    const PF_Pixel16 d16 = convert8To16(d8);
    const Image in = fieldWithCentre(d16, PF_Pixel16{32768, 1000, 32000, 16384});
    Image out(31, 31, PixelDepth::U16);
    // This depth goes through the legacy render and the other two through the smart render, so
    // both entry points are held to exact colours.
    ASSERT_EQ(e->legacyRender(in, out), PF_Err_NONE);
    EXPECT_EQ(out.at<PF_Pixel16>(15, 15), (PF_Pixel16{32768, 25700, 12850, 6425}));
  }
  {
    auto e = diffusionOf(d8, 1);
    const PF_PixelFloat df{1, 200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
    const Image in = fieldWithCentre(df, PF_PixelFloat{0.5f, 1.5f, -0.25f, 0.3f});
    Image out(31, 31, PixelDepth::F32);
    ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
    // The centre's red of 1.5 and green of -0.25 lie outside 0 ... 1, and at full weight they must
    // vanish without a trace, hence the exact comparison.
    EXPECT_EQ(out.at<PF_PixelFloat>(15, 15), (PF_PixelFloat{0.5f, df.red, df.green, df.blue}));
  }
}

// Four full-weight blends in succession, each clamped to 0 ... MAX: D = (200,
// 100, 50), the centre (10, 250, 128); at 16 bits D = (25700, 12850, 6425), the
// centre (1000, 32000, 16384).
TEST(Diffusion, EachBlendModeClampsAsItShould) {
  struct Case {
    int mode;
    PF_Pixel8 want8;
    PF_Pixel16 want16;
  };
  // Each blend is cut to a whole number before the next one reads it. Multiplying red 10 by 200 /
  // 255 gives 7.84, 5.49, 3.92 and 2.35, stored as 7, 5, 3 and 2; rounding to nearest would end at
  // 4. For subtract, green goes 250, 150, 50, 0 and stays there.
  const Case cases[] = {
      {2, {255, 2, 5, 0}, {32768, 377, 756, 24}},
      {3, {255, 254, 253, 201}, {32768, 32698, 32662, 25923}},
      {4, {255, 255, 255, 255}, {32768, 32768, 32768, 32768}},
      {5, {255, 0, 0, 0}, {32768, 0, 0, 0}},
  };
  const PF_Pixel8 d8{255, 200, 100, 50};
  for (const Case& c : cases) {
    auto e = diffusionOf(d8, c.mode);
    const Image in8 = fieldWithCentre(d8, PF_Pixel8{255, 10, 250, 128});
    Image out8(31, 31, PixelDepth::U8);
    ASSERT_EQ(e->smartRender(in8, out8), PF_Err_NONE);
    EXPECT_EQ(out8.at<PF_Pixel8>(15, 15), c.want8) << "mode " << c.mode;
    const Image in16 = fieldWithCentre(convert8To16(d8), PF_Pixel16{32768, 1000, 32000, 16384});
    Image out16(31, 31, PixelDepth::U16);
    ASSERT_EQ(e->smartRender(in16, out16), PF_Err_NONE);
    EXPECT_EQ(out16.at<PF_Pixel16>(15, 15), c.want16) << "mode " << c.mode;
  }
  // At float the clamp pulls over-range channels back into 0 ... 1: add holds
  // red at 1 from the first blend on, subtract holds green at 0.
  const PF_PixelFloat df{1, 200 / 255.0f, 100 / 255.0f, 50 / 255.0f}, centre{1, 1.5f, -3.0f, 0.0f};
  // The weight is 1 here too. Adding takes red from 1.5 to about 2.28, which is clamped to 1;
  // subtracting takes green from -3 to about -3.39, which is clamped to 0.
  for (int mode : {4, 5}) {
    auto e = diffusionOf(d8, mode);
    const Image in = fieldWithCentre(df, centre);
    Image out(31, 31, PixelDepth::F32);
    ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
    const PF_PixelFloat got = out.at<PF_PixelFloat>(15, 15);
    if (mode == 4) {
      EXPECT_EQ(got.red, 1.0f);
      // Blue starts at 0 and reaches about 0.784 after four additions, so no clamp touches it. The
      // sum is rounded at each step, which is why this check allows a few units in the last place.
      EXPECT_FLOAT_EQ(got.blue, 4 * (50 / 255.0f));
    } else {
      EXPECT_EQ(got.green, 0.0f);
      EXPECT_EQ(got.blue, 0.0f);
    }
  }
}

TEST(Diffusion, IgnoreColoursAndTransparentPixelsStayAsTheyAre) {
  const PF_Pixel8 d8{255, 200, 100, 50};
  const PF_Pixel8 other{255, 10, 250, 128};
  struct Case {
    PF_Pixel8 centre;
    bool slotOn;
    bool unchanged;
  };
  // Slot 6 holds the centre's colour in all three cases, and only its checkbox differs. The last
  // case has the slot off, so the pixel's alpha of 0 is the sole reason for it to stay.
  const Case cases[] = {
      {other, true, true},                      // an enabled ignore colour
      {other, false, false},                    // the same colour in a slot that is off
      {PF_Pixel8{0, 10, 250, 128}, false, true},  // fully transparent
  };
  for (const Case& c : cases) {
    auto e = diffusionOf(d8, 1);
    e->setColor(ignoreColour(6), PF_Pixel8{255, 10, 250, 128});
    e->setCheckbox(ignoreCheckbox(6), c.slotOn);
    const Image in = fieldWithCentre(d8, c.centre);
    Image out(31, 31, PixelDepth::U8);
    ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
    // A pixel that is not exempt takes the diffusion colour at full weight but keeps its own
    // alpha.
    const PF_Pixel8 want = c.unchanged ? c.centre : PF_Pixel8{c.centre.alpha, 200, 100, 50};
    EXPECT_EQ(out.at<PF_Pixel8>(15, 15), want) << "slot on " << c.slotOn;
  }
}

// A transparent pixel of the diffusion colour seeds the glow around it, and
// stays as it is itself.
TEST(Diffusion, TransparentPixelsOfTheColourStillSeed) {
  const PF_Pixel8 d8{255, 200, 100, 50};
  auto e = diffusionOf(d8, 1);
  // A lone seed leaves only a faint alpha in the masks after the blur. The higher intensity lifts
  // the weight of its neighbours far enough to change an 8-bit channel.
  e->setSlider(kIntensity, 10);
  const PF_Pixel8 grey{255, 90, 90, 90}, seed{0, 200, 100, 50};
  const Image in = test::makeImage<PF_Pixel8>(21, 21, [&](int x, int y) { return x == 10 && y == 10 ? seed : grey; });
  Image out(21, 21, PixelDepth::U8);
  ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
  EXPECT_EQ(out.at<PF_Pixel8>(10, 10), seed);
  EXPECT_NE(out.at<PF_Pixel8>(11, 10), grey);
  // The neighbour's alpha must stay at 255, although the seed that changed its colour is itself
  // transparent.
  EXPECT_EQ(out.at<PF_Pixel8>(11, 10).alpha, 255);
}

// Two separate ways to an unchanged picture: first the masks are empty although the intensity is
// high, then the masks are full of seeds but the weights are 0.
TEST(Diffusion, NoSeedOrNoIntensityChangesNothing) {
  for (PixelDepth d : {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32}) {
    auto e = test::openEffect("Diffusion");  // white, which the pattern never holds
    e->setSlider(kIntensity, 10);
    const Image input = test::patternImage(24, 18, d, 6);
    Image out(24, 18, d);
    ASSERT_EQ(e->smartRender(input, out), PF_Err_NONE);
    EXPECT_TRUE(out.samePixels(input)) << host::depthName(d);
  }
  auto e = test::openEffect("Diffusion");
  e->setSlider(kIntensity, 0);
  e->setColor(kColour, PF_Pixel8{255, 0, 0, 0});
  // Two thirds of the pixels are the diffusion colour, so an unchanged output here can only come
  // from the intensity of 0.
  const Image input = test::makeImage<PF_Pixel8>(24, 18, [](int x, int y) {
    return (x + y) % 3 ? PF_Pixel8{255, 0, 0, 0} : PF_Pixel8{200, 40, 50, 60};
  });
  Image out(24, 18, PixelDepth::U8);
  ASSERT_EQ(e->smartRender(input, out), PF_Err_NONE);
  EXPECT_TRUE(out.samePixels(input));
}

// The legacy render reads the same values and gives the same pixels.
TEST(Diffusion, LegacyRenderMatchesSmartRender) {
  auto e = test::openEffect("Diffusion");
  e->setColor(kColour, PF_Pixel8{255, 30, 60, 90});
  // Slot 15 is the last one, so a render path that reads too few slots would treat these pixels
  // differently.
  e->setCheckbox(ignoreCheckbox(15), true);
  e->setColor(ignoreColour(15), PF_Pixel8{255, 200, 10, 10});
  e->setSlider(kAmount, 7.5);
  e->setSlider(kExpansion, 2);
  e->setSlider(kIntensity, 2.5);
  e->setPopup(kMode, 3);
  // Blocks of 7 x 5 pixels of the diffusion colour alternate with a gradient dotted with the
  // ignored colour. The largest gradient channel is 39 * 800 = 31200, still below the 16-bit
  // maximum of 32768.
  const Image input = test::makeImage<PF_Pixel16>(40, 30, [](int x, int y) {
    if ((x / 7 + y / 5) % 3 == 0) return convert8To16(PF_Pixel8{255, 30, 60, 90});
    if ((x + y) % 5 == 0) return convert8To16(PF_Pixel8{255, 200, 10, 10});
    return PF_Pixel16{A_u_short(20000 + x * 100), A_u_short(x * 800), A_u_short(y * 1000), 4000};
  });
  Image smart(40, 30, PixelDepth::U16), legacy(40, 30, PixelDepth::U16);
  ASSERT_EQ(e->smartRender(input, smart), PF_Err_NONE);
  ASSERT_EQ(e->legacyRender(input, legacy), PF_Err_NONE);
  EXPECT_TRUE(smart.samePixels(legacy));
  // Without this check, two renders that both did nothing would also pass as equal.
  EXPECT_FALSE(smart.samePixels(input));
}

// Any mask that cannot be had ends the render with out-of-memory; the masks
// already made are given back.
TEST(Diffusion, NoScratchWorldNoFrame) {
  struct Case {
    Service service;
    int use;
  };
  // The number says which use of the service fails, counted from 1. Failing the fourth AegpNew
  // leaves three finished masks to be given back.
  const Case cases[] = {{Service::RegisterWithAEGP, 1}, {Service::AegpNew, 1}, {Service::AegpNew, 4},
                        {Service::AegpFillOut, 3}};
  for (const Case& c : cases) {
    auto e = test::openEffect("Diffusion");
    const Image input = test::patternImage(8, 6, PixelDepth::U8, 3);
    Image output(8, 6, PixelDepth::U8);
    faultPlan(*e).failOn(c.service, c.use);
    EXPECT_EQ(e->smartRender(input, output), PF_Err_OUT_OF_MEMORY) << host::serviceName(c.service) << " " << c.use;
    // No blur may have run, so the four masks must all be made and filled before the first one is
    // blurred.
    EXPECT_EQ(callLog(*e).count(Service::AegpFastBlur), 0);
    EXPECT_TRUE(test::noLeaks(*e)) << host::serviceName(c.service) << " " << c.use;
  }
  auto e = test::openEffect("Diffusion");
  const Image input = test::patternImage(8, 6, PixelDepth::U8, 3);
  Image output(8, 6, PixelDepth::U8);
  // A failing blur is a different path: the four masks exist by then and one is already blurred.
  // The test asks for some error, not for out-of-memory, and for the masks to be released.
  faultPlan(*e).failOn(Service::AegpFastBlur, 2);
  EXPECT_NE(e->smartRender(input, output), PF_Err_NONE);
  EXPECT_TRUE(test::noLeaks(*e));
}

TEST(Diffusion, ExtentHintAwayFromTheOriginStaysInsideBothWorlds) {
  auto e = test::openEffect("Diffusion");
  const Image input = test::makeImage<PF_Pixel8>(12, 9, [](int x, int y) {
    return (x + y) % 4 ? PF_Pixel8{255, 255, 255, 255} : PF_Pixel8{255, 9, 9, 9};
  });
  Image output(12, 9, PixelDepth::U8);
  // The hint starts inside the 12 x 9 output and ends beyond it, at 20 and 15. The masks must
  // still have the size of the frame. White is the default diffusion colour, so the picture does
  // hold seeds.
  output.world().extent_hint = {5, 4, 20, 15};
  EXPECT_EQ(e->smartRender(input, output), PF_Err_NONE);
  for (const auto& made : callLog(*e).of(Service::AegpNew)) {
    EXPECT_EQ(made.width, 12);
    EXPECT_EQ(made.height, 9);
  }
  EXPECT_TRUE(test::noLeaks(*e));
}

// The blend as it was first written, pixel by pixel and channel by channel,
// the mode asked anew each time: the run-wise, tabled blend must give the very
// same bits.
double modeBlendAsWritten(std::int32_t mode, double O, double D, double w, double S, double MAX) {
  double v;
  switch (mode) {
    // Normal mode returns before the clamp, so float values outside the range survive in part: O =
    // 1.5, D = 0.9 and w = 0.5 give 1.2. The other four modes are clamped at the end.
    case 1: return O * (1 - w) + D * w;
    case 2: v = (D * O * S) * w + (1 - w) * O; break;
    case 3: {
      const double sc = std::min(MAX, D + O - D * O * S);
      v = sc * w + (1 - w) * O;
      break;
    }
    case 4: v = (D + O) * w + (1 - w) * O; break;
    case 5: v = (O - D) * w + (1 - w) * O; break;
    // An unknown mode gives the old value back unclamped; mode 9 in the test below takes this
    // path.
    default: return O;
  }
  return std::clamp(v, 0.0, MAX);
}

// The out image must already be a copy of the input, because its channels are the starting values
// of the blend and skipped pixels are not written. Each mask's result is stored at the depth's
// precision before the next mask reads it, so the order of the masks affects the bits. Alpha is
// left alone.
template <class Pixel>
void blendPixelByPixel(const Image& in, Image& out, const Pixel& colour, const std::vector<Pixel>& ignore,
                       double intensity, std::int32_t mode, const std::array<Image, 4>& masks) {
  constexpr double S = diffusion::scaleOf<Pixel>();
  constexpr double MAX = Depth<Pixel>::max;
  const double D[3] = {double(colour.red), double(colour.green), double(colour.blue)};
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      // Transparency and ignore colours are judged on the input pixel, not on the partly blended
      // one, so an earlier mask cannot turn a pixel into an ignored colour.
      const Pixel& s = in.at<Pixel>(x, y);
      if (s.alpha == 0) continue;
      if (std::any_of(ignore.begin(), ignore.end(), [&](const Pixel& c) { return sameColour(s, c); })) continue;
      Pixel& o = out.at<Pixel>(x, y);
      for (int k = 0; k < 4; ++k) {
        // The order of the arguments matters. With infinite intensity an alpha of 0 gives 0 *
        // infinity, which is NaN, and std::min(1.0, NaN) returns its first argument. Such a pixel
        // has weight 1, not 0, and blendMasks must agree even where it skips empty masks.
        const double w = std::min(1.0, double(masks[k].at<Pixel>(x, y).alpha) * intensity * S);
        // Weights below 0.001 do nothing. At intensity 0.0002 even a full mask weighs only 0.0002,
        // so that case must leave the whole picture as it is.
        if (w < 0.001) continue;
        o.red = diffusion::storeChannel<Pixel>(modeBlendAsWritten(mode, double(o.red), D[0], w, S, MAX));
        o.green = diffusion::storeChannel<Pixel>(modeBlendAsWritten(mode, double(o.green), D[1], w, S, MAX));
        o.blue = diffusion::storeChannel<Pixel>(modeBlendAsWritten(mode, double(o.blue), D[2], w, S, MAX));
      }
    }
}

// Pictures in runs of a few colours (one of them ignored, one transparent,
// at float some outside 0 ... 1) broken by single odd pixels, and masks whose
// alpha runs of 0 sit next to any other value, at 16 bits also beyond MAX.
template <class Pixel>
Pixel randomPixel(std::mt19937& rng) {
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    std::uniform_real_distribution<float> v(-0.25f, 1.25f);
    return {v(rng), v(rng), v(rng), v(rng)};
  } else {
    std::uniform_int_distribution<int> v(0, Depth<Pixel>::max);
    using C = typename Depth<Pixel>::Channel;
    // The braces fix the order of the four draws from left to right, so the same seed gives the
    // same pixel with every compiler.
    return {C(v(rng)), C(v(rng)), C(v(rng)), C(v(rng))};
  }
}

template <class Pixel>
Image runsPicture(int w, int h, const std::vector<Pixel>& palette, std::mt19937& rng, int padding) {
  // The range includes palette.size() itself, one past the last entry, and that value stands for a
  // fresh random pixel. Runs are at least 1 long, which keeps the row loop below moving, as x
  // advances only inside the run.
  std::uniform_int_distribution<int> pick(0, int(palette.size())), run(1, 6);
  Image image(w, h, test::depthOf<Pixel>(), padding);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w;) {
      const int p = pick(rng), n = run(rng);
      const Pixel v = p == int(palette.size()) ? randomPixel<Pixel>(rng) : palette[std::size_t(p)];
      for (int i = 0; i < n && x < w; ++i, ++x) image.at<Pixel>(x, y) = v;
    }
  return image;
}

template <class Pixel>
Image maskPicture(int w, int h, std::mt19937& rng, int padding) {
  using C = typename Depth<Pixel>::Channel;
  std::uniform_int_distribution<int> kind(0, 9), run(1, 5);
  Image image(w, h, test::depthOf<Pixel>(), padding);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w;) {
      const int k = kind(rng), n = run(rng);
      for (int i = 0; i < n && x < w; ++i, ++x) {
        // Kinds 0 to 3 make a run of zeros and kind 4 a run at the maximum. The others draw a new
        // value for each pixel, so a run of them is not uniform.
        C a = k < 4 ? C(0) : k == 4 ? C(Depth<Pixel>::max) : randomPixel<Pixel>(rng).alpha;
        if constexpr (std::is_same_v<Pixel, PF_Pixel16>)
          if (k == 5) a = 40000;  // beyond what the weights are tabled for
        if constexpr (std::is_same_v<Pixel, PF_PixelFloat>)
          if (k >= 5) a = std::fabs(a);
        image.at<Pixel>(x, y) = Pixel{a, 0, 0, 0};
      }
    }
  return image;
}

// Wide masks also hold long stretches where all four are 0, broken by single
// pixels of one mask: the outside of blurred masks, skipped in blocks.
template <class Pixel>
void clearStretches(std::array<Image, 4>& masks, std::mt19937& rng) {
  const int w = masks[0].width();
  // Of the widths used below only 150 is long enough. The narrow pictures keep their dense masks,
  // so both kinds are tested.
  if (w < 100) return;
  std::uniform_int_distribution<int> odd(0, 60);
  for (int y = 0; y < masks[0].height(); ++y)
    for (int x = 20; x < w - 10; ++x)
      for (int k = 0; k < 4; ++k)
        if (odd(rng) != 0) masks[std::size_t(k)].at<Pixel>(x, y).alpha = 0;
}

// Diffusion colours with three different channels, and with equal ones (which
// the 8-bit tables share).
template <class Pixel>
void blendMatchesPixelByPixel() {
  std::mt19937 rng(11);
  for (const PF_Pixel8 colour8 :
       {PF_Pixel8{255, 200, 100, 50}, PF_Pixel8{255, 255, 255, 255}, PF_Pixel8{255, 90, 200, 90}}) {
    const Pixel colour = test::atDepth<Pixel>(colour8);
    const Pixel ignore = test::atDepth<Pixel>(PF_Pixel8{255, 10, 250, 128});
    const std::vector<Pixel> palette = {colour, ignore, test::atDepth<Pixel>(PF_Pixel8{0, 10, 20, 30}),
                                        test::atDepth<Pixel>(PF_Pixel8{255, 90, 90, 90}),
                                        test::atDepth<Pixel>(PF_Pixel8{128, 255, 0, 3})};
    const double inf = std::numeric_limits<double>::infinity();
    for (const int w : {1, 2, 3, 37, 150})
      for (const int h : {1, 4})
        for (const int padding : {0, 24})
          for (const std::int32_t mode : {1, 2, 3, 4, 5, 9})
            for (const double intensity : {1.0, 3.7, 0.0002, inf}) {
              // The parity switches the ignore colour on and off without another loop. For a 1 x 1
              // picture, modes 2 and 4 ignore and modes 1, 3 and 5 do not, so every size is tried
              // both ways.
              const bool ignoring = (w + h + mode) % 2 == 0;
              const Image in = runsPicture<Pixel>(w, h, palette, rng, padding);
              std::array<Image, 4> masks = {
                  maskPicture<Pixel>(w, h, rng, padding), maskPicture<Pixel>(w, h, rng, padding),
                  maskPicture<Pixel>(w, h, rng, padding), maskPicture<Pixel>(w, h, rng, padding)};
              clearStretches<Pixel>(masks, rng);
              // Both outputs start as copies of the input, because both blends work in place on
              // the colours they find there.
              Image want = in, got = in;
              const std::vector<Pixel> ignored = ignoring ? std::vector<Pixel>{ignore} : std::vector<Pixel>{};
              blendPixelByPixel(in, want, colour, ignored, intensity, mode, masks);
              diffusion::IgnoreRun<Pixel> run;
              for (const Pixel& c : ignored) run.add(c);
              diffusion::blendMasks(in.world(), got.world(), w, h, colour, run, intensity, mode,
                                    {&masks[0].world(), &masks[1].world(), &masks[2].world(), &masks[3].world()});
              // The ASSERT leaves only this template at the first mismatch; the calls for the
              // other depths in the test below still run.
              ASSERT_TRUE(got.samePixels(want))
                  << host::depthName(in.depth()) << " " << w << "x" << h << " pad " << padding << " mode " << mode
                  << " intensity " << intensity << " ignoring " << ignoring << " colour " << int(colour8.red) << ","
                  << int(colour8.green) << "," << int(colour8.blue);
            }
  }
}

TEST(Diffusion, MaskBlendGivesThePixelByPixelBitsAtEveryDepthAndMode) {
  blendMatchesPixelByPixel<PF_Pixel8>();
  blendMatchesPixelByPixel<PF_Pixel16>();
  blendMatchesPixelByPixel<PF_PixelFloat>();
}

}  // namespace
}  // namespace qz
