// Blur: the layer through the host's fast blur at a size and a quality.
#include "host/blur/fast_blur.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;
using host::PixelDepth;
using host::Service;

// The count of 3 takes in parameter 0, the input layer, so the effect's own controls start at
// index 1. Popup entries count from 1, so default 2 is 高品質, the high quality.
TEST(Blur, DeclaresSizeAndQuality) {
  auto e = test::openEffect("Blur");
  ASSERT_EQ(e->paramCount(), 3);
  const PF_ParamDef& size = e->param(1);
  EXPECT_EQ(test::fromSjis(size.name), "ブラーサイズ");
  EXPECT_EQ(size.param_type, PF_Param_FLOAT_SLIDER);
  EXPECT_EQ(size.u.fs_d.valid_max, 255.0f);
  EXPECT_EQ(size.u.fs_d.slider_max, 255.0f);
  EXPECT_EQ(size.u.fs_d.value, 0.0);
  const PF_ParamDef& quality = e->param(2);
  EXPECT_EQ(test::fromSjis(quality.name), "ブラー品質");
  EXPECT_EQ(test::fromSjis(quality.u.pd.u.namesptr), "低品質|高品質");
  EXPECT_EQ(quality.u.pd.num_choices, 2);
  EXPECT_EQ(quality.u.pd.dephault, 2);
}

const PixelDepth kDepths[] = {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32};

// No control is set here, so this also checks that a newly applied effect, with its default size
// of 0, changes nothing.
TEST(Blur, SizeZeroLeavesTheLayerAsItIs) {
  for (PixelDepth d : kDepths) {
    auto e = test::openEffect("Blur");
    const Image input = test::patternImage(14, 9, d, 4);
    Image output(14, 9, d);
    ASSERT_EQ(e->smartRender(input, output), PF_Err_NONE);
    EXPECT_TRUE(output.samePixels(input)) << host::depthName(d);
    // Size 0 is not a shortcut past the host: the blur is still requested, with radius 0. at(0)
    // throws if no such call was logged.
    EXPECT_EQ(callLog(*e).of(Service::AegpFastBlur).at(0).radius, 0.0);
  }
}

// Whole pixels at 8 and 16 bits, the size itself at float; entry 1 is low
// quality, entry 2 high; the mode is always 0.
TEST(Blur, AsksTheHostForRadiusAndQuality) {
  struct Case {
    PixelDepth depth;
    bool legacy;
    double size;
    int entry;
    double radius;
    PF_Quality quality;
  };
  // The sizes sit just below whole numbers to tell truncation from rounding: 0.9 must give 0 and
  // 254.99 must give 254, where rounding would give 1 and 255. At float 0.9 and 2.7 pass through
  // unchanged. The legacy rows stay at 8 and 16 bits.
  const Case cases[] = {
      {PixelDepth::U8, false, 0.9, 1, 0.0, PF_Quality_LO},  {PixelDepth::U16, false, 0.9, 2, 0.0, PF_Quality_HI},
      {PixelDepth::F32, false, 0.9, 2, 0.9, PF_Quality_HI}, {PixelDepth::U8, true, 2.7, 2, 2.0, PF_Quality_HI},
      {PixelDepth::U16, true, 254.99, 1, 254.0, PF_Quality_LO}, {PixelDepth::F32, false, 2.7, 1, 2.7, PF_Quality_LO},
  };
  for (const Case& c : cases) {
    auto e = test::openEffect("Blur");
    e->setSlider(1, c.size);
    e->setPopup(2, c.entry);
    const Image input = test::patternImage(6, 5, c.depth, 1);
    Image output(6, 5, c.depth);
    ASSERT_EQ(c.legacy ? e->legacyRender(input, output) : e->smartRender(input, output), PF_Err_NONE);
    const auto blurs = callLog(*e).of(Service::AegpFastBlur);
    ASSERT_EQ(blurs.size(), 1u);
    EXPECT_EQ(blurs[0].radius, c.radius) << host::depthName(c.depth) << " size " << c.size;
    EXPECT_EQ(blurs[0].quality, c.quality) << "entry " << c.entry;
    EXPECT_EQ(blurs[0].mode, PF_MF_Alpha_PREMUL);
    EXPECT_TRUE(test::noLeaks(*e));
  }
}

// The output is the host's blur of the input, no more and no less.
TEST(Blur, IsTheHostBlurOfTheLayer) {
  for (PixelDepth d : kDepths)
    for (int entry : {1, 2}) {
      auto e = test::openEffect("Blur");
      e->setSlider(1, 3.5);
      e->setPopup(2, entry);
      const Image input = test::patternImage(23, 17, d, 8);
      Image output(23, 17, d);
      ASSERT_EQ(e->smartRender(input, output), PF_Err_NONE);
      Image expected = input;
      // The blur works in place on a copy of the input. Size 3.5 becomes 3.0 at the two integer
      // depths, matching the truncation the effect applies before it calls the host.
      host::fastBlur(expected.pixels(), d == PixelDepth::F32 ? 3.5 : 3.0, entry == 1 ? PF_Quality_LO : PF_Quality_HI, 1);
      EXPECT_TRUE(output.samePixels(expected)) << host::depthName(d) << " entry " << entry;
    }
}

TEST(Blur, NoScratchWorldNoFrame) {
  // These are the three steps to a usable scratch world: registering, creating it and having it
  // described. Failing any of them must give the same error and release what the earlier steps
  // obtained.
  for (Service s : {Service::RegisterWithAEGP, Service::AegpNew, Service::AegpFillOut}) {
    auto e = test::openEffect("Blur");
    e->setSlider(1, 4);
    const Image input = test::patternImage(8, 6, PixelDepth::U16, 3);
    Image output(8, 6, PixelDepth::U16);
    // Taken before the render, so the comparison below shows that a failed frame wrote nothing to
    // the output.
    const Image untouched = output;
    faultPlan(*e).failOn(s, 1);
    EXPECT_EQ(e->smartRender(input, output), PF_Err_OUT_OF_MEMORY) << host::serviceName(s);
    EXPECT_TRUE(output.samePixels(untouched)) << host::serviceName(s);
    EXPECT_TRUE(test::noLeaks(*e)) << host::serviceName(s);
  }
}

// A failed copy or blur is not reported as a finished frame.
TEST(Blur, FailedHostCopyOrBlurIsReported) {
  // The render makes two host copies: the first fills the scratch world from the input, the second
  // brings the blurred result to the output. Failing number k covers both sides of the blur.
  for (int k : {1, 2}) {
    auto e = test::openEffect("Blur");
    e->setSlider(1, 4);
    const Image input = test::patternImage(8, 6, PixelDepth::U8, 3);
    Image output(8, 6, PixelDepth::U8);
    faultPlan(*e).failOn(Service::Copy, k);
    EXPECT_NE(e->smartRender(input, output), PF_Err_NONE) << "copy " << k;
    EXPECT_TRUE(test::noLeaks(*e));
  }
  auto e = test::openEffect("Blur");
  e->setSlider(1, 4);
  const Image input = test::patternImage(8, 6, PixelDepth::U8, 3);
  Image output(8, 6, PixelDepth::U8);
  faultPlan(*e).failOn(Service::AegpFastBlur, 1);
  EXPECT_NE(e->smartRender(input, output), PF_Err_NONE);
  EXPECT_EQ(callLog(*e).count(Service::Copy), 1);  // nothing copied out of an unblurred world
  EXPECT_TRUE(test::noLeaks(*e));
}

TEST(Blur, ExtentHintAwayFromTheOriginStaysInsideBothWorlds) {
  auto e = test::openEffect("Blur");
  e->setSlider(1, 2);
  const Image input = test::patternImage(10, 8, PixelDepth::F32, 9);
  Image output(10, 8, PixelDepth::F32);
  // The rectangle is left 4, top 3, right 16, bottom 12, so its far corner lies past the 10 by 8
  // worlds. The scratch world must still span from the origin and be cut to 10 by 8, not shrink to
  // the 6 by 5 overlap.
  output.world().extent_hint = {4, 3, 16, 12};
  EXPECT_EQ(e->smartRender(input, output), PF_Err_NONE);
  const auto made = callLog(*e).of(Service::AegpNew);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].width, 10);
  EXPECT_EQ(made[0].height, 8);
  EXPECT_TRUE(test::noLeaks(*e));
}

}  // namespace
}  // namespace qz
