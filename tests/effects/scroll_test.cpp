// Scroll: whole-pixel shifts with and without wrapping, at every depth and on both
// render paths, against a direct reference.
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;

// The shift is added to an output position to find the source pixel, so a positive x moves the
// picture left. With loop off, positions outside the source expect an all-zero pixel.
struct Shift {
  int x, y;
  bool loop;
};

// The remainder takes the sign of v in C++, so n is added and reduced again: wrap(-7, 9) goes -7,
// 2, 2. n must not be zero, which holds here because the pixel loops of an empty image never run.
long long wrap(long long v, long long n) { return ((v % n) + n) % n; }

// Pixel must be the type that matches the depth of both images; checkShift picks it. The first
// mismatch ends the comparison for that shift only, and the caller goes on to its next case.
template <class Pixel>
void expectShifted(const Image& in, const Image& out, Shift s) {
  const int w = in.width(), h = in.height();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Widened before adding, so the sum cannot overflow int for any shift.
      long long x = s.x + static_cast<long long>(i), y = s.y + static_cast<long long>(j);
      Pixel want{};
      if (s.loop) {
        want = in.at<Pixel>(static_cast<int>(wrap(x, w)), static_cast<int>(wrap(y, h)));
      } else if (x >= 0 && y >= 0 && x < w && y < h) {
        want = in.at<Pixel>(static_cast<int>(x), static_cast<int>(y));
      }
      ASSERT_EQ(out.at<Pixel>(i, j), want) << "pixel " << i << "," << j << " shift " << s.x << "," << s.y
                                           << (s.loop ? " loop" : "");
    }
}

void checkShift(PixelDepth depth, bool legacy, int w, int h, Shift s) {
  auto e = qz::test::openEffect("Scroll");
  e->setSlider(1, s.x);
  e->setSlider(2, s.y);
  e->setCheckbox(3, s.loop);
  const Image in = qz::test::patternImage(w, h, depth, 7);
  Image out(w, h, depth);
  // A failed render returns here, before the output is compared.
  ASSERT_EQ(legacy ? e->legacyRender(in, out) : e->smartRender(in, out), PF_Err_NONE);
  switch (depth) {
    case PixelDepth::U8: expectShifted<PF_Pixel8>(in, out, s); break;
    case PixelDepth::U16: expectShifted<PF_Pixel16>(in, out, s); break;
    case PixelDepth::F32: expectShifted<PF_PixelFloat>(in, out, s); break;
  }
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

struct Path {
  PixelDepth depth;
  bool legacy;
};

class ScrollShift : public ::testing::TestWithParam<Path> {};

// On 9 by 5 pixels, the looping shift (-7, -13) makes output (0, 0) read source (2, 2), and
// (1000000, -999999) makes it read (1, 1). Without loop, a shift of exactly w or h leaves no
// source pixel in view, and -32769 lies just below the signed 16-bit range.
TEST_P(ScrollShift, MatchesTheReferenceForEveryCase) {
  const auto [depth, legacy] = GetParam();
  const int w = 9, h = 5;
  const Shift cases[] = {
      {0, 0, false}, {0, 0, true},        {1, 0, true},          {-1, 0, true},        {w, 0, true},
      {-w, 0, true}, {3 * w + 2, 0, true}, {0, 2 * h + 1, true},  {-7, -13, true},      {1000000, -999999, true},
      {2, 1, false}, {-3, -2, false},     {w, 0, false},         {-w, 0, false},       {0, h, false},
      {1000000, 0, false}, {-1000000, -1000000, false}, {40000, 3, false}, {-32769, 0, false},
  };
  for (const Shift s : cases) checkShift(depth, legacy, w, h, s);
}

// Float is paired with the smart path only.
INSTANTIATE_TEST_SUITE_P(DepthsAndPaths, ScrollShift,
                         ::testing::Values(Path{PixelDepth::U8, false}, Path{PixelDepth::U16, false},
                                           Path{PixelDepth::F32, false}, Path{PixelDepth::U8, true},
                                           Path{PixelDepth::U16, true}));

TEST(Scroll, WrappingShiftsOfWholeWidthsGiveTheSamePicture) {
  const int w = 6, h = 4;
  const Image in = qz::test::patternImage(w, h, PixelDepth::U8, 3);
  // The lambda returns an image, so it has to use EXPECT: ASSERT needs a function returning void.
  auto render = [&](int shiftX) {
    auto e = qz::test::openEffect("Scroll");
    e->setSlider(1, shiftX);
    e->setCheckbox(3, true);
    Image out(w, h, PixelDepth::U8);
    EXPECT_EQ(e->smartRender(in, out), PF_Err_NONE);
    return out;
  };
  EXPECT_TRUE(render(w).samePixels(in));
  EXPECT_TRUE(render(-w).samePixels(in));
  // 3 * 6 + 2 = 20 leaves remainder 2 on a width of 6.
  EXPECT_TRUE(render(3 * w + 2).samePixels(render(2)));
}

TEST(Scroll, OnePixelWideLayerWrapsToItself) {
  const Image in = qz::test::patternImage(1, 6, PixelDepth::U16, 5);
  // With a width of 1 every x wraps to column 0, whatever the shift.
  for (int shift : {1, -1, 17, 1000000}) {
    auto e = qz::test::openEffect("Scroll");
    e->setSlider(1, shift);
    e->setCheckbox(3, true);
    Image out(1, 6, PixelDepth::U16);
    ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
    EXPECT_TRUE(out.samePixels(in)) << shift;
  }
}

TEST(Scroll, EmptyExtentsWriteNothing) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}})
    for (bool loop : {false, true}) {
      auto e = qz::test::openEffect("Scroll");
      e->setSlider(1, 3);
      e->setCheckbox(3, loop);
      Image in(w, h, PixelDepth::U8), out(w, h, PixelDepth::U8);
      EXPECT_EQ(e->smartRender(in, out), PF_Err_NONE);
      EXPECT_EQ(callLog(*e).count(qz::host::Service::Sample), 0);
      EXPECT_TRUE(qz::test::noLeaks(*e));
    }
}

TEST(Scroll, SamplesThroughTheDepthsSuiteWholePixelsOnly) {
  auto e = qz::test::openEffect("Scroll");
  e->setSlider(1, 2);
  const Image in = qz::test::patternImage(3, 2, PixelDepth::F32);
  Image out(3, 2, PixelDepth::F32);
  ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
  int acquisitions = 0;
  for (const auto& c : callLog(*e).of(qz::host::Service::AcquireSuite)) acquisitions += c.suite == kPFSamplingFloatSuite;
  EXPECT_EQ(acquisitions, 1) << "looked up once per call";
  const auto samples = callLog(*e).of(qz::host::Service::Sample);
  ASSERT_EQ(samples.size(), 6u);
  for (const auto& s : samples) EXPECT_EQ((s.x | s.y) & 0xFFFF, 0);
  EXPECT_EQ(samples[0].x, 2 * 65536);
}

TEST(Scroll, ParameterTable) {
  auto e = qz::test::openEffect("Scroll");
  // Index 0 is the input layer, so the effect's own parameters start at 1.
  ASSERT_EQ(e->paramCount(), 4);
  EXPECT_EQ(qz::test::fromSjis(e->param(1).name), "shiftX");
  EXPECT_EQ(qz::test::fromSjis(e->param(2).name), "shiftY");
  EXPECT_EQ(qz::test::fromSjis(e->param(3).name), "loop");
  for (int i : {1, 2}) {
    const auto& sd = e->param(i).u.sd;
    EXPECT_EQ(sd.valid_min, -1000000);
    EXPECT_EQ(sd.valid_max, 1000000);
    EXPECT_EQ(sd.slider_min, -1000000);
    EXPECT_EQ(sd.slider_max, 1000000);
    EXPECT_EQ(sd.dephault, 0);
  }
  EXPECT_STREQ(e->param(3).u.bd.u.nameptr, "Enable");
  EXPECT_EQ(e->param(3).u.bd.value, 0);
}

}  // namespace
