// The host's fast blur against a direct, slow evaluation of its definition.
#include <cmath>
#include <cstring>
#include <limits>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "host/blur/fast_blur.h"
#include "host/blur/helper_threads.h"
#include "host/blur/kernels.h"
#include "host/testing.h"
#include "tests/support/test_support.h"

namespace qz::host {
namespace {

using Sums = std::vector<long double>;  // 4 per pixel: alpha, red, green, blue

// The definition, term by term: premultiply, then per axis one box of radius r
// (low) or three of r / sqrt(3) (high), each weighing its 2n + 1 central taps 1
// and the two next f, every pass seeing zero outside the image; alpha divided by
// the kernel's weight, colour by the blurred alpha.
template <class Pixel>
Sums reference(const Image& image, double radius, PF_Quality quality) {
  const int w = image.width(), h = image.height();
  const int passes = quality == PF_Quality_HI ? 3 : 1;
  const double rho = passes == 3 ? radius / std::sqrt(3.0) : radius;
  const long n = static_cast<long>(std::floor(rho));
  const long double f = rho - n;
  auto weight = [&](long d) -> long double { return d <= n ? 1 : d == n + 1 ? f : 0; };
  Sums v(std::size_t(w) * h * 4);
  auto at = [&](Sums& s, int x, int y, int c) -> long double& { return s[(std::size_t(y) * w + x) * 4 + c]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Pixel& p = image.at<Pixel>(x, y);
      const long double a = p.alpha;
      at(v, x, y, 0) = a;
      at(v, x, y, 1) = a * p.red;
      at(v, x, y, 2) = a * p.green;
      at(v, x, y, 3) = a * p.blue;
    }
  for (int axis = 0; axis < 2; ++axis)
    for (int pass = 0; pass < passes; ++pass) {
      Sums out(v.size(), 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 4; ++c) {
            long double s = 0;
            if (axis == 0)
              for (int k = 0; k < w; ++k) s += weight(std::labs(long(k) - x)) * at(v, k, y, c);
            else
              for (int k = 0; k < h; ++k) s += weight(std::labs(long(k) - y)) * at(v, x, k, c);
            at(out, x, y, c) = s;
          }
      v = out;
    }
  const long double norm = std::pow(2.0L * rho + 1.0L, 2 * passes);
  Sums result(v.size());
  for (std::size_t i = 0; i < v.size(); i += 4) {
    const long double a = v[i];
    result[i] = a / norm;
    for (int c = 1; c < 4; ++c) result[i + c] = a == 0 ? 0 : v[i + c] / a;
  }
  return result;
}

// 8 and 16 bits: rounded to nearest. Only where the exact value lies within
// 1e-7 of a half may either neighbour come out (the two evaluations add in
// different orders).
bool sameChannel(int got, long double want, long double max) {
  want = std::clamp(want, 0.0L, max);
  return got == std::floor(want + 0.5L - 1e-7L) || got == std::floor(want + 0.5L + 1e-7L);
}
bool sameChannel(float got, long double want, long double) {
  return std::fabs(got - want) <= 1e-6L * std::max(1.0L, std::fabs(want));
}

template <class Pixel>
constexpr long double maxOf() {
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) return 255;
  else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return 32768;
  else return 1;
}

template <class Pixel>
::testing::AssertionResult matchesReference(const Image& before, const Image& after, double radius,
                                            PF_Quality quality) {
  const Sums want = reference<Pixel>(before, radius, quality);
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) {
      const Pixel& p = after.at<Pixel>(x, y);
      const decltype(p.alpha) got[4] = {p.alpha, p.red, p.green, p.blue};
      for (int c = 0; c < 4; ++c) {
        const long double w = want[(std::size_t(y) * after.width() + x) * 4 + c];
        if (!sameChannel(got[c], w, maxOf<Pixel>()))
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << ": got "
                                               << +got[c] << ", definition gives " << double(w);
      }
    }
  return ::testing::AssertionSuccess();
}

// Straight colour everywhere, a third of the pixels fully transparent, the rest
// of varied alpha; at float some channels lie outside 0 ... 1.
template <class Pixel>
Image mixedPicture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  const int alphas[] = {0, 0, 255, 255, 128, 37, 1, 200, 0};
  return test::makeImage<Pixel>(w, h, [&](int, int) {
    const int a = alphas[rng() % 9];
    const int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
    if constexpr (std::is_same_v<Pixel, PF_Pixel8>) {
      return PF_Pixel8{A_u_char(a), A_u_char(r), A_u_char(g), A_u_char(b)};
    } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
      return PF_Pixel16{A_u_short(a * 128 + (a == 255)), A_u_short(r * 128), A_u_short(g * 128 + 5), A_u_short(b * 128)};
    } else {
      const float over = (rng() % 7 == 0) ? 1.5f : 1.0f;
      return PF_PixelFloat{a / 255.0f, r / 255.0f * over, g / 255.0f - (rng() % 11 == 0 ? 0.25f : 0), b / 251.0f};
    }
  });
}

struct Case {
  int w, h;
  double radius;
  PF_Quality quality;
};

// Small pictures, whole and fractional radii, radii wider than the picture, the
// thinnest pictures there are.
const Case kCases[] = {
    {13, 9, 1, PF_Quality_LO},    {13, 9, 2.5, PF_Quality_LO},  {13, 9, 0.3, PF_Quality_LO},
    {13, 9, 4.75, PF_Quality_LO}, {13, 9, 30, PF_Quality_LO},   {13, 9, 1, PF_Quality_HI},
    {13, 9, 2.5, PF_Quality_HI},  {13, 9, 5.2, PF_Quality_HI},  {13, 9, 40, PF_Quality_HI},
    {1, 1, 3.5, PF_Quality_HI},   {2, 1, 0.5, PF_Quality_LO},   {1, 6, 1.5, PF_Quality_HI},
    {7, 2, 9.25, PF_Quality_LO},  {31, 17, 3, PF_Quality_HI},   {31, 17, 6.5, PF_Quality_LO},
};

template <class Pixel>
void checkAgainstDefinition() {
  unsigned seed = 1;
  for (const Case& c : kCases) {
    const Image before = mixedPicture<Pixel>(c.w, c.h, seed++);
    Image after = before;
    fastBlur(after.pixels(), c.radius, c.quality, 1);
    EXPECT_TRUE(matchesReference<Pixel>(before, after, c.radius, c.quality))
        << c.w << "x" << c.h << " radius " << c.radius << (c.quality == PF_Quality_HI ? " high" : " low");
  }
}

TEST(FastBlur, FollowsTheDefinitionAt8Bits) { checkAgainstDefinition<PF_Pixel8>(); }
TEST(FastBlur, FollowsTheDefinitionAt16Bits) { checkAgainstDefinition<PF_Pixel16>(); }
TEST(FastBlur, FollowsTheDefinitionAtFloat) { checkAgainstDefinition<PF_PixelFloat>(); }

TEST(FastBlur, RadiusZeroOrLessOrNotANumberChangesNothing) {
  const Image before = mixedPicture<PF_Pixel16>(9, 7, 3);
  for (double r : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()})
    for (PF_Quality q : {PF_Quality_LO, PF_Quality_HI}) {
      Image after = before;
      fastBlur(after.pixels(), r, q, 0);
      EXPECT_TRUE(after.samePixels(before)) << "radius " << r;
    }
}

// Far enough from the edges the kernel only sees the one colour: it stays
// exactly as it was, alpha included.
template <class Pixel>
void staysUniformInside(Pixel colour) {
  const Image before = test::makeImage<Pixel>(40, 36, [&](int, int) { return colour; });
  for (PF_Quality q : {PF_Quality_LO, PF_Quality_HI})
    for (double r : {2.0, 3.7}) {
      Image after = before;
      fastBlur(after.pixels(), r, q, 0);
      const int reach = q == PF_Quality_HI ? 3 * int(r / std::sqrt(3.0) + 1) : int(r + 1);
      for (int y = reach; y < 36 - reach; ++y)
        for (int x = reach; x < 40 - reach; ++x) ASSERT_EQ(after.at<Pixel>(x, y), colour) << x << "," << y;
    }
}

TEST(FastBlur, UniformOpaqueImageStaysUniformInside) {
  staysUniformInside(PF_Pixel8{255, 200, 17, 99});
  staysUniformInside(PF_Pixel16{32768, 32768, 1234, 7});
  staysUniformInside(PF_PixelFloat{1.0f, 0.3f, 0.7f, 1.0f / 3});
}

// Opaque everywhere, so the blurred alpha is the kernel's whole weight over the
// pixels inside: never more than the maximum, wherever rounding goes.
TEST(FastBlur, AlphaNeverExceedsItsMaximum) {
  const Image opaque16 = test::makeImage<PF_Pixel16>(23, 19, [](int x, int y) {
    return PF_Pixel16{32768, A_u_short(x * 1000), A_u_short(y * 1500), 32768};
  });
  const Image opaqueFloat = test::makeImage<PF_PixelFloat>(23, 19, [](int x, int y) {
    return PF_PixelFloat{1.0f, x / 23.0f, y / 19.0f, 1.0f};
  });
  for (double r : {0.4, 1.0, 2.6, 7.3, 50.0})
    for (PF_Quality q : {PF_Quality_LO, PF_Quality_HI}) {
      Image a = opaque16, b = opaqueFloat;
      fastBlur(a.pixels(), r, q, 0);
      fastBlur(b.pixels(), r, q, 0);
      for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 23; ++x) {
          ASSERT_LE(a.at<PF_Pixel16>(x, y).alpha, 32768) << "radius " << r;
          ASSERT_LE(a.at<PF_Pixel16>(x, y).blue, 32768) << "radius " << r;
          ASSERT_LE(b.at<PF_PixelFloat>(x, y).alpha, 1.0f) << "radius " << r;
        }
    }
}

// An opaque red pixel among transparent pixels whose straight colour is green:
// the blur spreads red and alpha, never green.
TEST(FastBlur, TransparentPixelsNeverTintTheirNeighbours) {
  const Image before = test::makeImage<PF_Pixel8>(9, 9, [](int x, int y) {
    return x == 4 && y == 4 ? PF_Pixel8{255, 255, 0, 0} : PF_Pixel8{0, 0, 255, 0};
  });
  for (PF_Quality q : {PF_Quality_LO, PF_Quality_HI}) {
    Image after = before;
    fastBlur(after.pixels(), 2.5, q, 0);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        const PF_Pixel8 p = after.at<PF_Pixel8>(x, y);
        EXPECT_EQ(p.green, 0) << x << "," << y;
        if (p.alpha > 0) {
          EXPECT_EQ(p.red, 255) << x << "," << y;
        }
      }
  }
}

// The rows are cut into bands on threads of their own, and the processor may
// run the wide build of the loops: neither may change a single byte.
template <class Pixel>
void sameBytesHoweverComputed() {
  const Image before = mixedPicture<Pixel>(97, 131, 11);
  for (double r : {1.0, 2.5, 17.0, 200.0})
    for (PF_Quality q : {PF_Quality_LO, PF_Quality_HI}) {
      Image one = before;
      fastBlur(one.pixels(), r, q, 1);
      for (int bands : {2, 3, 8}) {
        Image split = before;
        fastBlur(split.pixels(), r, q, bands);
        EXPECT_TRUE(split.samePixels(one)) << bands << " bands, radius " << r;
      }
      host::testing::useBaselineKernels(true);
      Image baseline = before;
      fastBlur(baseline.pixels(), r, q, 3);
      host::testing::useBaselineKernels(false);
      EXPECT_TRUE(baseline.samePixels(one)) << "baseline loops, radius " << r;
    }
}

TEST(FastBlur, SameBytesForAnySplitAndEitherBuildOfTheLoops) {
  sameBytesHoweverComputed<PF_Pixel8>();
  sameBytesHoweverComputed<PF_Pixel16>();
  sameBytesHoweverComputed<PF_PixelFloat>();
}

// The blur looks only at the part of the image within its reach of a visible
// pixel; the rest it makes transparent zero. The bytes (float bits included)
// must be those of the blur over every pixel: patches at the corners, in the
// middle, lone pixels far apart and none at all, on transparent pixels of any
// colour, with radii that leave the part shorter than the image or not. The
// wide patches hold enough pixels per block of sums for their double sums to
// round, so that a part starting off the blocks of the whole image shows.
template <class Pixel>
void onlyWithinReachOfVisiblePixels() {
  struct Patch {
    int x, y, w, h;
  };
  struct Size {
    int w, h;
    std::vector<Patch> patches;
  };
  const Size sizes[] = {
      {1, 1, {{0, 0, 1, 1}}},
      {7, 5, {{0, 0, 2, 1}, {6, 4, 1, 1}}},
      {97, 61, {{0, 0, 9, 5}, {80, 50, 17, 11}, {40, 27, 5, 6}, {3, 59, 1, 1}, {14, 19, 70, 40}}},
      {300, 41, {{150, 20, 1, 1}, {2, 3, 4, 4}, {290, 38, 10, 3}, {70, 1, 1, 40}, {31, 5, 250, 30}}},
  };
  constexpr double kOpaque = std::is_same_v<Pixel, PF_Pixel8> ? 255 : std::is_same_v<Pixel, PF_Pixel16> ? 32768 : 1;
  unsigned seed = 70;
  for (const Size& z : sizes) {
    // Each patch alone, all of them together, and none.
    std::vector<std::vector<Patch>> layouts;
    for (const Patch& p : z.patches) layouts.push_back({p});
    layouts.push_back(z.patches);
    layouts.push_back({});
    for (const auto& layout : layouts) {
      Image before = mixedPicture<Pixel>(z.w, z.h, seed++);
      const Image content = mixedPicture<Pixel>(z.w, z.h, seed++);
      for (int y = 0; y < z.h; ++y)
        for (int x = 0; x < z.w; ++x) {
          bool inside = false;
          for (const Patch& p : layout) inside |= x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
          Pixel& px = before.at<Pixel>(x, y);
          if (!inside) {
            px.alpha = 0;
          } else {
            px = content.at<Pixel>(x, y);
            if (px.alpha == 0) px.alpha = static_cast<decltype(px.alpha)>(kOpaque);
          }
        }
      for (double r : {0.7, 2.0, 7.5, 12.0, 40.0})
        for (PF_Quality q : {PF_Quality_LO, PF_Quality_HI}) {
          Image whole = before;
          host::testing::blurEveryPixel(true);
          fastBlur(whole.pixels(), r, q, 1);
          host::testing::blurEveryPixel(false);
          for (int bands : {1, 3}) {
            Image part = before;
            fastBlur(part.pixels(), r, q, bands);
            EXPECT_TRUE(part.samePixels(whole)) << z.w << "x" << z.h << ", " << layout.size() << " patches, radius "
                                                << r << (q == PF_Quality_HI ? " high" : " low") << ", " << bands
                                                << " bands";
          }
        }
    }
  }
}

TEST(FastBlur, OnlyThePartWithinReachOfVisiblePixelsIsBlurred) {
  onlyWithinReachOfVisiblePixels<PF_Pixel8>();
  onlyWithinReachOfVisiblePixels<PF_Pixel16>();
  onlyWithinReachOfVisiblePixels<PF_PixelFloat>();
}

// A box of a whole radius over 8-bit pixels is summed in whole numbers; the
// bytes must be those of the general loops, over widths on either side of a
// vector of four or eight pixels, one to three lines, radii wider than the picture,
// windows near the largest the whole numbers take (255 x 255 x 33025), and
// stretches of wholly transparent rows (coloured, and one of them with a
// single visible pixel at its end), which that way add nothing.
TEST(FastBlur, WholeNumbersGiveTheBytesOfTheGeneralLoops) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1},  {2, 3},  {3, 2},  {4, 1},   {5, 7},    {8, 9},    {9, 40},
                        {15, 4}, {23, 6}, {33, 5}, {70, 66}, {130, 97}, {181, 183}};
  unsigned seed = 40;
  for (const Size z : sizes)
    for (double r : {1.0, 2.0, 3.0, 7.0, 30.0, 90.0, 400.0}) {
      Image before = mixedPicture<PF_Pixel8>(z.w, z.h, seed++);
      if (z.w == 181) {
        // Opaque and bright: the largest sums there can be.
        for (int y = 0; y < z.h; ++y)
          for (int x = 0; x < z.w; ++x) before.at<PF_Pixel8>(x, y) = PF_Pixel8{255, 255, A_u_char(250 + x % 6), 1};
      }
      if (z.w == 130) {
        for (int y = 0; y < z.h; ++y)
          if (y % 29 < 17)
            for (int x = 0; x < z.w; ++x) before.at<PF_Pixel8>(x, y).alpha = 0;
        before.at<PF_Pixel8>(z.w - 1, 35).alpha = 1;
      }
      Image general = before;
      host::testing::useGeneralBlurOnly(true);
      fastBlur(general.pixels(), r, PF_Quality_LO, 1);
      host::testing::useGeneralBlurOnly(false);
      for (int bands : {1, 3})
        for (bool baseline : {false, true}) {
          host::testing::useBaselineKernels(baseline);
          Image whole = before;
          fastBlur(whole.pixels(), r, PF_Quality_LO, bands);
          host::testing::useBaselineKernels(false);
          EXPECT_TRUE(whole.samePixels(general)) << z.w << "x" << z.h << " radius " << r << ", " << bands << " bands"
                                                 << (baseline ? ", baseline loops" : "");
        }
    }
}

// Which blurs take the whole-number loops: 8-bit, low quality, a whole radius,
// and windows whose sums stay below 2^31 (at most 33025 pixels: 181 x 181 is
// the widest square). The same on every system.
TEST(FastBlur, WholeNumbersServeEveryBoxTheirSumsHold) {
  Image frame(1920, 1080, PixelDepth::U8), deep(1920, 1080, PixelDepth::U16), line(40000, 1, PixelDepth::U8);
  struct Case {
    Image* image;
    double radius;
    PF_Quality quality;
    bool whole;
  };
  const Case cases[] = {
      {&frame, 30, PF_Quality_LO, true},   {&frame, 90, PF_Quality_LO, true},   {&frame, 91, PF_Quality_LO, false},
      {&frame, 30.5, PF_Quality_LO, false}, {&frame, 30, PF_Quality_HI, false}, {&deep, 30, PF_Quality_LO, false},
      {&line, 16000, PF_Quality_LO, true},  // a window of 32001 pixels, one row
  };
  for (const Case& c : cases)
    EXPECT_EQ(blurSumsWholeNumbers(c.image->pixels(), c.radius, c.quality), c.whole)
        << c.image->width() << "x" << c.image->height() << " radius " << c.radius << " quality " << c.quality;
  host::testing::useGeneralBlurOnly(true);
  EXPECT_FALSE(blurSumsWholeNumbers(frame.pixels(), 30, PF_Quality_LO));
  host::testing::useGeneralBlurOnly(false);
}

// The helpers are started once and then serve every later run; each task of a
// run is done once, whatever the number of tasks against the number of helpers,
// and a run started while another is under way is done by its own caller.
TEST(HelperThreads, EveryTaskOnceAndThreadsKeptBetweenRuns) {
  HelperThreads helpers(3);
  struct Round {
    int count, startedAfter;
  };
  // 70000 tasks are more than a run hands out; the caller does them alone.
  for (const Round c : {Round{1, 0}, Round{2, 1}, Round{4, 3}, Round{9, 3}, Round{1, 3}, Round{4, 3}, Round{70000, 3}}) {
    const int count = c.count;
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
    auto task = [&](int i) noexcept { ++hits[static_cast<std::size_t>(i)]; };
    for (int round = 0; round < 50; ++round) helpers.run(count, task);
    for (int i = 0; i < count; ++i) EXPECT_EQ(hits[std::size_t(i)].load(), 50) << count << " tasks, task " << i;
    EXPECT_EQ(helpers.started(), c.startedAfter) << count << " tasks";
  }

  std::vector<std::atomic<int>> hits(64);
  auto task = [&](int i) noexcept { ++hits[static_cast<std::size_t>(i)]; };
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c)
    callers.emplace_back([&] {
      for (int round = 0; round < 25; ++round) helpers.run(64, task);
    });
  for (std::thread& t : callers) t.join();
  for (int i = 0; i < 64; ++i) EXPECT_EQ(hits[std::size_t(i)].load(), 100) << "task " << i;
  EXPECT_EQ(helpers.started(), 3);
}

TEST(HelperThreads, NoneWantedMeansAllOnTheCaller) {
  HelperThreads helpers(0);
  const auto caller = std::this_thread::get_id();
  int ran = 0;
  bool elsewhere = false;
  auto task = [&](int) noexcept { ++ran, elsewhere |= std::this_thread::get_id() != caller; };
  helpers.run(5, task);
  EXPECT_EQ(ran, 5);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(helpers.started(), 0);
}

#if defined(__linux__)
// A thread held to one processor (as taskset or a farm's task would hold the
// process) counts one, and a large blur left to choose then makes one band.
TEST(HelperThreads, ProcessorsAreThoseTheAffinityMaskAllows) {
  int counted = 0, bands = 0;
  std::thread held([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    counted = usableProcessors();
    bands = defaultBlurBands(Image(1920, 1080, PixelDepth::U8).pixels());
  });
  held.join();
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(bands, 1);
  EXPECT_GE(usableProcessors(), 1);
}
#endif

}  // namespace
}  // namespace qz::host
