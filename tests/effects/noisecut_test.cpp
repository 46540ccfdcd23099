// NoiseCut: the per-channel bilateral filter against a slow direct reference,
// its window at the border, its weights, alpha, and the worker count.
#include <cmath>
#include <random>

#include "effects/noisecut/noisecut.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;
using host::PixelDepth;
using test::makeImage;

using qz::test::depthOf;

// A channel value from an 8-bit level: 16-bit gets odd low bits, float leaves the 255 grid.
template <class Pixel>
typename Depth<Pixel>::Channel level(int v) {
  if constexpr (Depth<Pixel>::isFloat) return static_cast<float>(v) / 251.0f;
  else if constexpr (Depth<Pixel>::bits == 16) return static_cast<A_u_short>(v * 128 + (v % 7));
  else return static_cast<A_u_char>(v);
}

// A gentle ramp with noise of a few levels, some pixels transparent.
template <class Pixel>
Image noisyImage(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-9, 9);
  const int alphas[3] = {255, 0, 90};
  return makeImage<Pixel>(width, height, [&](int x, int y) {
    Pixel p;
    p.alpha = level<Pixel>(alphas[(x + 2 * y) % 3]);
    p.red = level<Pixel>(100 + 3 * x + noise(rng));
    p.green = level<Pixel>(60 + 2 * y + noise(rng));
    p.blue = level<Pixel>(200 - x - y + noise(rng));
    return p;
  });
}

struct Settings {
  double distance, luminance;
  int radius;
};

// The filter written out directly: every weight from exp at the tap.
template <class Pixel>
Image reference(const Image& in, Settings s) {
  using Channel = typename Depth<Pixel>::Channel;
  const double ks = 1.0 / ((s.distance + s.distance) * s.distance);
  double sr = s.luminance / 100;
  if constexpr (!Depth<Pixel>::isFloat) sr = s.luminance * Depth<Pixel>::max / 100;
  const double kr = 1.0 / ((sr + sr) * sr);
  auto rangeWeight = [&](Channel c, Channel v) {
    if constexpr (Depth<Pixel>::isFloat) {
      const float d = c - v;
      const float dd = d * d;
      return std::exp(-static_cast<double>(dd) * kr);
    } else {
      const int d = int(c) - int(v);
      return std::exp(-static_cast<double>(d * d) * kr);
    }
  };
  auto mean = [](double v, double w) -> Channel {
    if constexpr (Depth<Pixel>::isFloat) return static_cast<Channel>(v / w);
    else return static_cast<Channel>(static_cast<int>(v / w + 0.5));
  };
  Image out = in;
  const int r = s.radius, W = in.width(), H = in.height();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const Pixel c = in.at<Pixel>(x, y);
      double w[3] = {}, v[3] = {};
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          if (y + dy < 0 || y + dy >= H || x + dx < 0 || x + dx >= W) continue;
          const Pixel n = in.at<Pixel>(x + dx, y + dy);
          const double spatial = std::exp(-(dx * dx + dy * dy) * ks);
          const Channel cs[3] = {c.red, c.green, c.blue}, ns[3] = {n.red, n.green, n.blue};
          for (int i = 0; i < 3; ++i) {
            const double weight = spatial * rangeWeight(cs[i], ns[i]);
            w[i] += weight;
            v[i] += weight * static_cast<double>(ns[i]);
          }
        }
      Pixel& o = out.at<Pixel>(x, y);
      o.red = mean(v[0], w[0]), o.green = mean(v[1], w[1]), o.blue = mean(v[2], w[2]);
    }
  return out;
}

std::unique_ptr<host::EffectInstance> noiseCut(Settings s) {
  auto effect = test::openEffect("NoiseCut");
  effect->setSlider(1, s.distance);
  effect->setSlider(2, s.luminance);
  effect->setSlider(3, s.radius);
  return effect;
}

// Equal at 8 and 16 bits, within 1e-6 in float (the same arithmetic, so in
// practice equal too).
template <class Pixel>
void expectPixelsNear(const Image& got, const Image& want) {
  ASSERT_EQ(got.width(), want.width());
  ASSERT_EQ(got.height(), want.height());
  int reported = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const Pixel g = got.at<Pixel>(x, y), w = want.at<Pixel>(x, y);
      bool same = g == w;
      if constexpr (Depth<Pixel>::isFloat)
        same = g.alpha == w.alpha && std::abs(g.red - w.red) <= 1e-6f && std::abs(g.green - w.green) <= 1e-6f &&
               std::abs(g.blue - w.blue) <= 1e-6f;
      if (!same && reported++ < 5) ADD_FAILURE() << "at (" << x << ", " << y << "): " << g << " want " << w;
    }
}

const Settings kDefaults{5.0, 2.0, 2};

template <class Pixel>
void checkAgainstReference() {
  struct Case {
    int width, height;
    Settings s;
  };
  const Case cases[] = {{29, 13, kDefaults},       {29, 13, {1.5, 12.0, 1}}, {23, 11, {20.0, 30.0, 4}},
                        {17, 9, {0.1, 50.0, 3}},   {1, 1, kDefaults},        {2, 3, kDefaults},
                        {7, 1, {5.0, 40.0, 4}},    {1, 6, {5.0, 40.0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " radius " << c.s.radius << " distance "
                                      << c.s.distance << " luminance " << c.s.luminance);
    const Image in = noisyImage<Pixel>(c.width, c.height, 11u + unsigned(c.width));
    Image out(c.width, c.height, depthOf<Pixel>());
    auto effect = noiseCut(c.s);
    ASSERT_EQ(effect->smartRender(in, out), PF_Err_NONE);
    EXPECT_TRUE(test::noLeaks(*effect));
    expectPixelsNear<Pixel>(out, reference<Pixel>(in, c.s));
  }
}

TEST(NoiseCut, MatchesADirectReferenceAt8Bits) { checkAgainstReference<PF_Pixel8>(); }
TEST(NoiseCut, MatchesADirectReferenceAt16Bits) { checkAgainstReference<PF_Pixel16>(); }
TEST(NoiseCut, MatchesADirectReferenceInFloat) { checkAgainstReference<PF_PixelFloat>(); }

TEST(NoiseCut, LegacyRenderFiltersTheSameWay) {
  const Image in = noisyImage<PF_Pixel16>(21, 8, 5);
  Image out(21, 8, PixelDepth::U16);
  auto effect = noiseCut({3.0, 9.0, 3});
  ASSERT_EQ(effect->legacyRender(in, out), PF_Err_NONE);
  expectPixelsNear<PF_Pixel16>(out, reference<PF_Pixel16>(in, {3.0, 9.0, 3}));
}

TEST(NoiseCut, AFlatAreaKeepsItsColourAndEveryAlphaStays) {
  const Image in8 = makeImage<PF_Pixel8>(19, 7, [](int x, int y) { return PF_Pixel8{A_u_char(x * 13 + y), 37, 201, 90}; });
  const Image inF = makeImage<PF_PixelFloat>(19, 7, [](int x, int) { return PF_PixelFloat{x * 0.05f, 0.3f, 1.7f, -0.2f}; });
  for (const Image* in : {&in8, &inF}) {
    Image out(in->width(), in->height(), in->depth());
    auto effect = noiseCut({50.0, 50.0, 4});
    ASSERT_EQ(effect->smartRender(*in, out), PF_Err_NONE);
    EXPECT_TRUE(out.samePixels(*in));
  }
}

TEST(NoiseCut, TheCornerSeesOnlyItsClippedWindow) {
  auto at = [](int px, int py, int v) {
    return makeImage<PF_Pixel8>(8, 8, [=](int x, int y) {
      return PF_Pixel8{255, A_u_char(x == px && y == py ? v : 100), 100, 100};
    });
  };
  auto corner = [](const Image& in) {
    Image out(in.width(), in.height(), in.depth());
    auto effect = noiseCut({50.0, 50.0, 2});
    EXPECT_EQ(effect->smartRender(in, out), PF_Err_NONE);
    return out.at<PF_Pixel8>(0, 0).red;
  };
  EXPECT_EQ(corner(at(3, 3, 250)), 100);  // outside the (r + 1) square
  EXPECT_EQ(corner(at(0, 3, 250)), 100);
  EXPECT_GT(corner(at(2, 2, 250)), 100);  // inside it
  // Clipped, not mirrored or extended: nine taps, eight of them 100, spatial
  // weights all but 1 at this distance, the 250 weighed by its difference.
  const double g = std::exp(-150.0 * 150.0 / (2 * 127.5 * 127.5));
  EXPECT_NEAR(corner(at(2, 2, 250)), (800 + 250 * g) / (8 + g), 1.0);
}

TEST(NoiseCut, TheSmallestLuminanceGivesANeighbourOneLevelAwayAlmostNoWeight) {
  // Float centre 0 among neighbours one 8-bit level (1/255) above: each weighs
  // spatial × exp(-1 / 0.130) ≈ spatial × 0.00046.
  const Image in = makeImage<PF_PixelFloat>(5, 5, [](int x, int y) {
    const float v = x == 2 && y == 2 ? 0.0f : 1.0f / 255;
    return PF_PixelFloat{1, v, v, v};
  });
  Image out(5, 5, PixelDepth::F32);
  auto effect = noiseCut({50.0, 0.1, 2});
  ASSERT_EQ(effect->smartRender(in, out), PF_Err_NONE);
  double spatialSum = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (dx || dy) spatialSum += std::exp(-(dx * dx + dy * dy) / 5000.0);
  const double weights = spatialSum * 0.00046;
  EXPECT_NEAR(out.at<PF_PixelFloat>(2, 2).red, weights / 255 / (1 + weights), 0.02 * weights / 255);
  // A pixel one level above its neighbours keeps its level at 8 bits.
  const Image in8 = makeImage<PF_Pixel8>(5, 5, [](int x, int y) {
    const A_u_char v = x == 2 && y == 2 ? 101 : 100;
    return PF_Pixel8{255, v, v, v};
  });
  Image out8(5, 5, PixelDepth::U8);
  ASSERT_EQ(effect->smartRender(in8, out8), PF_Err_NONE);
  EXPECT_EQ(out8.at<PF_Pixel8>(2, 2).red, 101);
}

// Runs the effect's task through the pool with a forced processor count.
template <class Pixel>
Image filteredWith(int processors, const Image& in, const NoiseCutParams& p) {
  Image out = in;
  PF_EffectWorld input = in.world(), output = out.world();
  platform::threadTestHooks.processors = processors;
  LaunchWorkers(&noisecut::task<Pixel>, nullptr, 0, in.height(), &input, &output, const_cast<NoiseCutParams*>(&p),
                Depth<Pixel>::bits);
  platform::threadTestHooks = {};
  return out;
}

template <class Pixel>
void checkWorkerCounts() {
  const Image in = noisyImage<Pixel>(37, 23, 3);
  const NoiseCutParams p{3, 4.0, 8.0};
  const Image one = filteredWith<Pixel>(1, in, p);
  EXPECT_FALSE(one.samePixels(in));
  for (int n : {2, 3, 7, 40}) EXPECT_TRUE(filteredWith<Pixel>(n, in, p).samePixels(one)) << n << " workers";
}

TEST(NoiseCut, OneWorkerAndManyGiveTheSameImage) {
  checkWorkerCounts<PF_Pixel8>();
  checkWorkerCounts<PF_Pixel16>();
  checkWorkerCounts<PF_PixelFloat>();
}

TEST(NoiseCut, ARecordOutsideTheSliderRangesIsKeptWithinThem) {
  // Radius 9 would reach past the spatial table; zero spreads would divide by zero.
  const Image in = noisyImage<PF_Pixel8>(12, 12, 8);
  const Image limited = filteredWith<PF_Pixel8>(2, in, {4, 0.1, 0.1});
  EXPECT_TRUE(filteredWith<PF_Pixel8>(2, in, {9, 0.0, -3.0}).samePixels(limited));
  EXPECT_TRUE(filteredWith<PF_Pixel8>(2, in, {0, 5.0, 2.0}).samePixels(filteredWith<PF_Pixel8>(2, in, {1, 5.0, 2.0})));
}

}  // namespace
}  // namespace qz
