// CustomMask: the layer's alpha as a silhouette of one colour, through the host's blur.
#include <cstring>
#include <random>
#include <vector>

#include "effects/custommask/silhouette.h"
#include "host/blur/fast_blur.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;
using host::PixelDepth;
using host::Service;

TEST(CustomMask, DeclaresColourAndAmount) {
  auto e = test::openEffect("CustomMask");
  ASSERT_EQ(e->paramCount(), 3);
  EXPECT_EQ(test::fromSjis(e->param(1).name), "マスク色");
  EXPECT_EQ(e->param(1).param_type, PF_Param_COLOR);
  EXPECT_EQ(e->param(1).u.cd.value, (PF_Pixel8{255, 255, 255, 255}));
  const PF_ParamDef& amount = e->param(2);
  EXPECT_EQ(test::fromSjis(amount.name), "ぼかし量");
  EXPECT_EQ(amount.param_type, PF_Param_FLOAT_SLIDER);
  EXPECT_EQ(amount.u.fs_d.valid_min, 0.0f);
  EXPECT_EQ(amount.u.fs_d.valid_max, 100.0f);
  EXPECT_EQ(amount.u.fs_d.value, 0.0);
}

template <class Pixel>
Image varied(int w, int h, unsigned seed) {
  return test::patternImage(w, h, sizeof(Pixel) == 4 ? PixelDepth::U8 : sizeof(Pixel) == 8 ? PixelDepth::U16 : PixelDepth::F32,
                            seed);
}

// Amount 0: every pixel is the mask colour (in the depth's stored form) with the
// input's alpha, and the host is asked for a blur of radius 0 at high quality.
template <class Pixel>
void amountZeroGivesTheColourWithTheInputAlpha(bool legacy, Pixel colour) {
  auto e = test::openEffect("CustomMask");
  e->setColor(1, PF_Pixel8{255, 10, 128, 254});
  const Image input = varied<Pixel>(13, 7, 5);
  Image output(13, 7, input.depth());
  ASSERT_EQ(legacy ? e->legacyRender(input, output) : e->smartRender(input, output), PF_Err_NONE);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      colour.alpha = input.at<Pixel>(x, y).alpha;
      ASSERT_EQ(output.at<Pixel>(x, y), colour) << x << "," << y;
    }
  const auto blurs = callLog(*e).of(Service::AegpFastBlur);
  ASSERT_EQ(blurs.size(), 1u);
  EXPECT_EQ(blurs[0].radius, 0.0);
  EXPECT_EQ(blurs[0].quality, PF_Quality_HI);
  EXPECT_EQ(blurs[0].mode, PF_MF_Alpha_PREMUL);
  EXPECT_TRUE(test::noLeaks(*e));
}

TEST(CustomMask, AmountZeroGivesTheMaskColourWithTheInputAlpha) {
  amountZeroGivesTheColourWithTheInputAlpha(false, PF_Pixel8{0, 10, 128, 254});
  amountZeroGivesTheColourWithTheInputAlpha(false, PF_Pixel16{0, 1285, 16448, 32640});
  amountZeroGivesTheColourWithTheInputAlpha(false, PF_PixelFloat{0, 10 / 255.0f, 128 / 255.0f, 254 / 255.0f});
  amountZeroGivesTheColourWithTheInputAlpha(true, PF_Pixel8{0, 10, 128, 254});
  amountZeroGivesTheColourWithTheInputAlpha(true, PF_Pixel16{0, 1285, 16448, 32640});
}

// The silhouette goes through the host's blur with the amount as the radius.
TEST(CustomMask, IsTheHostBlurOfTheSilhouette) {
  for (PixelDepth d : {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32}) {
    auto e = test::openEffect("CustomMask");
    e->setSlider(2, 3.7);
    const Image input = test::patternImage(21, 15, d, 2);
    Image output(21, 15, d);
    ASSERT_EQ(e->smartRender(input, output), PF_Err_NONE);

    auto mask = test::openEffect("CustomMask");  // amount 0: the silhouette itself
    Image expected(21, 15, d);
    ASSERT_EQ(mask->smartRender(input, expected), PF_Err_NONE);
    host::fastBlur(expected.pixels(), 3.7, PF_Quality_HI, 1);
    EXPECT_TRUE(output.samePixels(expected)) << host::depthName(d);
    EXPECT_EQ(callLog(*e).of(Service::AegpFastBlur).at(0).radius, 3.7);
  }
}

TEST(CustomMask, TransparentInputGivesTransparentOutput) {
  auto e = test::openEffect("CustomMask");
  e->setSlider(2, 12.5);
  const Image input = test::makeImage<PF_Pixel16>(17, 9, [](int x, int y) {
    return PF_Pixel16{0, A_u_short(x * 900), A_u_short(y * 3000), 32768};
  });
  Image output(17, 9, PixelDepth::U16);
  ASSERT_EQ(e->smartRender(input, output), PF_Err_NONE);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(output.at<PF_Pixel16>(x, y).alpha, 0) << x << "," << y;
}

TEST(CustomMask, OnlyTheInputAlphaMatters) {
  auto e = test::openEffect("CustomMask");
  e->setSlider(2, 5.5);
  e->setColor(1, PF_Pixel8{255, 40, 90, 200});
  const Image first = test::patternImage(19, 11, PixelDepth::U8, 7);
  Image second = first;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x) {
      PF_Pixel8& p = second.at<PF_Pixel8>(x, y);
      p.red = A_u_char(255 - p.red), p.green = A_u_char(x * 13), p.blue = A_u_char(y);
    }
  Image out1(19, 11, PixelDepth::U8), out2(19, 11, PixelDepth::U8);
  ASSERT_EQ(e->smartRender(first, out1), PF_Err_NONE);
  ASSERT_EQ(e->smartRender(second, out2), PF_Err_NONE);
  EXPECT_TRUE(out1.samePixels(out2));
}

// A scratch world that cannot be had (registration, creation or description
// failing) ends the render with out-of-memory, leaves the output untouched and
// gives back whatever was obtained.
TEST(CustomMask, NoScratchWorldNoFrame) {
  for (Service s : {Service::RegisterWithAEGP, Service::AegpNew, Service::AegpFillOut}) {
    for (bool legacy : {false, true}) {
      auto e = test::openEffect("CustomMask");
      e->setSlider(2, 4);
      const Image input = test::patternImage(8, 6, PixelDepth::U8, 3);
      Image output(8, 6, PixelDepth::U8);
      const Image untouched = output;
      faultPlan(*e).failOn(s, 1);
      EXPECT_EQ(legacy ? e->legacyRender(input, output) : e->smartRender(input, output), PF_Err_OUT_OF_MEMORY)
          << host::serviceName(s);
      EXPECT_TRUE(output.samePixels(untouched)) << host::serviceName(s);
      EXPECT_TRUE(test::noLeaks(*e)) << host::serviceName(s);
      EXPECT_EQ(callLog(*e).count(Service::AegpFastBlur), 0);
    }
  }
}

// A failed blur or copy is not reported as a finished frame.
TEST(CustomMask, FailedHostBlurOrCopyIsReported) {
  for (Service s : {Service::AegpFastBlur, Service::Copy}) {
    auto e = test::openEffect("CustomMask");
    const Image input = test::patternImage(8, 6, PixelDepth::U16, 3);
    Image output(8, 6, PixelDepth::U16);
    faultPlan(*e).failOn(s, 1);
    EXPECT_NE(e->smartRender(input, output), PF_Err_NONE) << host::serviceName(s);
    EXPECT_TRUE(test::noLeaks(*e)) << host::serviceName(s);
  }
}

// An extent hint away from the origin, or larger than the worlds, never makes
// the effect reach outside them: the area from the origin to the hint's far
// corner, cut to both worlds, is made.
TEST(CustomMask, ExtentHintAwayFromTheOriginStaysInsideBothWorlds) {
  auto e = test::openEffect("CustomMask");
  e->setSlider(2, 2);
  const Image input = test::patternImage(10, 8, PixelDepth::U8, 9);
  Image output(10, 8, PixelDepth::U8);
  output.world().extent_hint = {3, 2, 14, 11};
  EXPECT_EQ(e->smartRender(input, output), PF_Err_NONE);
  EXPECT_EQ(callLog(*e).of(Service::AegpNew).at(0).width, 10);
  EXPECT_EQ(callLog(*e).of(Service::AegpNew).at(0).height, 8);
  output.world().extent_hint = {2, 1, 7, 5};
  EXPECT_EQ(e->legacyRender(input, output), PF_Err_NONE);
  EXPECT_EQ(callLog(*e).of(Service::AegpNew).at(1).width, 5);
  EXPECT_EQ(callLog(*e).of(Service::AegpNew).at(1).height, 4);
  EXPECT_TRUE(test::noLeaks(*e));
}

// A row of the silhouette a vector at a time has the bits a pixel-by-pixel
// one has: random source bytes (at float NaNs, infinities, negative zeros
// among them), any start and any width, and nothing written past the row.
template <class Pixel>
void silhouetteRowsMatchPixelByPixel() {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  auto randomBytes = [&](void* p, std::size_t n) {
    auto* b = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(byte(rng));
  };
  for (int width : {0, 1, 2, 3, 4, 5, 7, 8, 9, 33, 64}) {
    for (std::size_t start : {0, 1, 3}) {
      Pixel colour;
      randomBytes(&colour, sizeof colour);
      std::vector<Pixel> src(start + std::size_t(width)), got(start + std::size_t(width) + 2);
      randomBytes(src.data(), src.size() * sizeof(Pixel));
      randomBytes(got.data(), got.size() * sizeof(Pixel));
      std::vector<Pixel> want = got;
      for (int x = 0; x < width; ++x) {
        Pixel& w = want[start + std::size_t(x)];
        w = colour;
        std::memcpy(&w.alpha, &src[start + std::size_t(x)].alpha, sizeof w.alpha);
      }
      custommask::silhouetteRow(src.data() + start, got.data() + start, width, colour);
      ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(Pixel)), 0)
          << "width " << width << " from " << start;
    }
  }
}

TEST(CustomMask, SilhouetteRowsMatchPixelByPixelAtEveryDepth) {
  silhouetteRowsMatchPixelByPixel<PF_Pixel8>();
  silhouetteRowsMatchPixelByPixel<PF_Pixel16>();
  silhouetteRowsMatchPixelByPixel<PF_PixelFloat>();
}

}  // namespace
}  // namespace qz
