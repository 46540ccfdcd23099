// NoiseCut: the per-channel bilateral filter against a slow direct reference,
// its window at the border, its weights, alpha, and the worker count.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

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

// The filter written out directly: every weight from exp at the tap. Leaves
// the three weighted means of (x, y) in `means`.
template <class Pixel>
void referenceMeans(const Image& in, Settings s, int x, int y, double means[3]) {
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
  const int r = s.radius, W = in.width(), H = in.height();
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
  for (int i = 0; i < 3; ++i) means[i] = v[i] / w[i];
}

template <class Pixel>
Image reference(const Image& in, Settings s) {
  using Channel = typename Depth<Pixel>::Channel;
  auto store = [](double q) -> Channel {
    if constexpr (Depth<Pixel>::isFloat) return static_cast<Channel>(q);
    else return static_cast<Channel>(static_cast<int>(q + 0.5));
  };
  Image out = in;
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      double q[3];
      referenceMeans<Pixel>(in, s, x, y, q);
      Pixel& o = out.at<Pixel>(x, y);
      o.red = store(q[0]), o.green = store(q[1]), o.blue = store(q[2]);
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

#if QZ_NOISECUT_FAST8
// The fast 8-bit path decides from single-precision means and falls back to
// the exact arithmetic near rounding boundaries; these tests hold it to the
// exact path and its means to their stated bound.

// Kinds of 8-bit content: full-range noise, a noisy ramp, a noisy edge, and
// nothing but extreme and middle levels.
Image randomImage8(int kind, int width, int height, std::mt19937& rng) {
  std::uniform_int_distribution<int> any(0, 255), small(-6, 6), large(-20, 20), pick(0, 4);
  const int extremes[5] = {0, 1, 128, 254, 255};
  auto clamp = [](int v) { return static_cast<A_u_char>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return makeImage<PF_Pixel8>(width, height, [&](int x, int y) {
    auto channel = [&](int c) -> A_u_char {
      switch (kind) {
        case 0: return static_cast<A_u_char>(any(rng));
        case 1: return clamp(60 + 40 * c + 2 * x + y + small(rng));
        case 2: return clamp((x * 3 + y > 2 * width ? 200 - 30 * c : 40 + 20 * c) + large(rng));
        default: return static_cast<A_u_char>(extremes[pick(rng)]);
      }
    };
    return PF_Pixel8{static_cast<A_u_char>(x * 7 + y), channel(0), channel(1), channel(2)};
  });
}

const Settings kFastSettings[] = {{0.1, 0.1, 1}, {5.0, 2.0, 1}, {50.0, 50.0, 1}, {5.0, 2.0, 2},  {1.5, 12.0, 2},
                                  {20.0, 0.5, 2}, {50.0, 50.0, 2}, {0.1, 0.1, 3}, {5.0, 2.0, 3}, {50.0, 50.0, 3},
                                  {5.0, 2.0, 4},  {0.5, 30.0, 4}, {50.0, 50.0, 4}};

struct FastSetup {
  double ks, kr;
  KeptBuffer<double> table;
  noisecut::FastWeights weights;
  explicit FastSetup(Settings s)
      : ks(noisecut::gaussFactor(s.distance)), kr(noisecut::gaussFactor(noisecut::valueSpread<PF_Pixel8>(s.luminance))) {
    const noisecut::Spatial spatial(ks);
    table = noisecut::ByteProducts::build(spatial, noisecut::ByteRange(kr));
    weights.derive(ks, kr, s.radius, table.get());
  }
};

template <int R>
void fastMeansOfRow(const noisecut::FloatRows& rows, const noisecut::FastWeights& fw, int height, int y, int x,
                    float means[3][8]) {
  noisecut::fastMeans8<R>(rows, fw, height, y, x, means);
}

TEST(NoiseCutFast, MeansStayWithinTheirBound) {
  if (!noisecut::fast8Usable()) GTEST_SKIP() << "no AVX2 and FMA here";
  std::mt19937 rng(7);
  for (const Settings& s : kFastSettings) {
    const FastSetup setup(s);
    SCOPED_TRACE(::testing::Message() << "radius " << s.radius << " distance " << s.distance << " luminance "
                                      << s.luminance << " bound " << setup.weights.bound);
    // Small enough to leave most pixels to the fast path.
    EXPECT_LT(setup.weights.bound, 2e-3);
    double worst = 0;
    for (int kind = 0; kind < 4; ++kind) {
      const Image in = randomImage8(kind, 40, 14, rng);
      noisecut::FloatRows rows(in.width(), s.radius);
      for (int y = 0; y < in.height(); ++y) {
        rows.advanceTo(in.world(), y, in.height());
        for (int x = s.radius; x + 7 + s.radius < in.width(); x += 3) {
          float fast[3][8];
          switch (s.radius) {
            case 1: fastMeansOfRow<1>(rows, setup.weights, in.height(), y, x, fast); break;
            case 2: fastMeansOfRow<2>(rows, setup.weights, in.height(), y, x, fast); break;
            case 3: fastMeansOfRow<3>(rows, setup.weights, in.height(), y, x, fast); break;
            default: fastMeansOfRow<4>(rows, setup.weights, in.height(), y, x, fast); break;
          }
          for (int j = 0; j < 8; ++j) {
            double exact[3];
            referenceMeans<PF_Pixel8>(in, s, x + j, y, exact);
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(fast[c][j] - exact[c]) / setup.weights.bound);
          }
        }
      }
    }
    EXPECT_LE(worst, 1.0) << "largest error, in bounds";
  }
}

TEST(NoiseCutFast, GivesTheExactPathsBytes) {
  if (!noisecut::fast8Usable()) GTEST_SKIP() << "no AVX2 and FMA here";
  struct Size {
    int width, height;
  };
  // Room for 16- and 8-lane groups and the scalar ends, or for none of them.
  const Size sizes[] = {{61, 9}, {40, 5}, {12, 3}, {9, 2}};
  std::mt19937 rng(3);
  for (const Settings& s : kFastSettings)
    for (const Size size : sizes)
      for (int kind = 0; kind < 4; ++kind)
        for (const auto lanes : {noisecut::Lanes::widest, noisecut::Lanes::eight}) {
          SCOPED_TRACE(::testing::Message() << "radius " << s.radius << " distance " << s.distance << " luminance "
                                            << s.luminance << ", " << size.width << "x" << size.height << ", kind "
                                            << kind << (lanes == noisecut::Lanes::eight ? ", 8 lanes" : ""));
          const Image in = randomImage8(kind, size.width, size.height, rng);
          Image fast = in, exact = in;
          const FastSetup setup(s);
          const noisecut::ByteProducts weigh{setup.table.get()};
          const Extent extent{in.width(), in.height()};
          const Band band{0, in.height()};
          ASSERT_TRUE(noisecut::filterBandFast8(in.world(), fast.world(), extent, band, s.radius, setup.ks, setup.kr,
                                                weigh, lanes));
          noisecut::filterBand<PF_Pixel8>(in.world(), exact.world(), extent, band, s.radius, weigh);
          expectPixelsNear<PF_Pixel8>(fast, exact);
        }
}

TEST(NoiseCutFast, MeansNextToAHalfComeOutExact) {
  // Windows whose exact red mean lies within 1e-7 of a half-integer, found by
  // changing one neighbour at a time while that brings the mean closer (a far
  // neighbour moves it by tiny steps). There the fast means cannot decide and
  // the exact arithmetic must. Each window is tiled as its own block, so the
  // block's centre sees exactly that window.
  for (const Settings& s : {kDefaults, Settings{2.0, 4.0, 1}, Settings{8.0, 4.0, 3}}) {
    SCOPED_TRACE(::testing::Message() << "radius " << s.radius);
    const int block = 2 * s.radius + 1, across = 6, down = 4;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> base(8, 247), noise(-8, 8), any(0, 255);
    const double ks = noisecut::gaussFactor(s.distance);
    const double kr = noisecut::gaussFactor(noisecut::valueSpread<PF_Pixel8>(s.luminance));
    auto offHalf = [&](const Image& patch) {
      double q[3];
      referenceMeans<PF_Pixel8>(patch, s, s.radius, s.radius, q);
      return std::abs(q[0] - std::floor(q[0]) - 0.5);
    };
    std::vector<Image> found;
    for (int attempt = 0; attempt < 40 * across * down && found.size() < std::size_t(across * down); ++attempt) {
      const int levels[3] = {base(rng), base(rng), base(rng)};
      // A third of the red neighbours anywhere: far ones give the fine steps.
      Image patch = makeImage<PF_Pixel8>(block, block, [&](int, int) {
        const int red = any(rng) % 3 ? levels[0] + noise(rng) : any(rng);
        return PF_Pixel8{255, A_u_char(red), A_u_char(levels[1] + noise(rng)), A_u_char(levels[2] + noise(rng))};
      });
      // Each step sets the one neighbour value that brings the red mean
      // closest to the half; the sums are updated directly, and the exact
      // reference judges the result.
      for (int step = 0; step < 8 && offHalf(patch) >= 1e-7; ++step) {
        const int c = patch.at<PF_Pixel8>(s.radius, s.radius).red;
        auto weight = [&](int at, int v) {
          const int dx = at % block - s.radius, dy = at / block - s.radius;
          return std::exp(-(dx * dx + dy * dy) * ks) * std::exp(-double((c - v) * (c - v)) * kr);
        };
        double w = 0, v = 0;
        for (int at = 0; at < block * block; ++at) {
          const int value = patch.at<PF_Pixel8>(at % block, at / block).red;
          w += weight(at, value), v += weight(at, value) * value;
        }
        double best = std::abs(v / w - std::floor(v / w) - 0.5);
        int bestAt = -1, bestValue = 0;
        for (int at = 0; at < block * block; ++at) {
          if (at == block * block / 2) continue;  // the centre stays
          const int old = patch.at<PF_Pixel8>(at % block, at / block).red;
          for (int value = 0; value < 256; ++value) {
            const double w2 = w - weight(at, old) + weight(at, value), v2 = v - weight(at, old) * old + weight(at, value) * value;
            const double off = std::abs(v2 / w2 - std::floor(v2 / w2) - 0.5);
            if (off < best) best = off, bestAt = at, bestValue = value;
          }
        }
        if (bestAt < 0) break;
        patch.at<PF_Pixel8>(bestAt % block, bestAt / block).red = static_cast<A_u_char>(bestValue);
      }
      const double off = offHalf(patch);
      if (off < 1e-7) found.push_back(std::move(patch));
    }
    ASSERT_EQ(found.size(), std::size_t(across * down));
    const Image in = makeImage<PF_Pixel8>(across * block, down * block, [&](int x, int y) {
      return found[std::size_t(y / block * across + x / block)].at<PF_Pixel8>(x % block, y % block);
    });
    Image out(in.width(), in.height(), PixelDepth::U8);
    auto effect = noiseCut(s);
    ASSERT_EQ(effect->smartRender(in, out), PF_Err_NONE);
    expectPixelsNear<PF_Pixel8>(out, reference<PF_Pixel8>(in, s));
  }
}

// The 16-bit and float fast paths: four pixels a vector, 16 bits repeating the
// exact arithmetic lane by lane, float deciding against a bound with the exact
// arithmetic behind it.

// A wide mix of content per depth: full-range noise, a noisy ramp, a noisy
// edge, and a few extreme levels. In float the noise and the edge also reach
// beyond [0, 1] and values sit close to zero, where floats are dense.
template <class Pixel>
Image randomDeepImage(int kind, int width, int height, std::mt19937& rng) {
  using Channel = typename Depth<Pixel>::Channel;
  constexpr bool isFloat = Depth<Pixel>::isFloat;
  std::uniform_real_distribution<double> unit(0, 1), signedUnit(-1, 1);
  std::uniform_int_distribution<int> pick(0, 4);
  auto level = [](double v) -> Channel {  // v in [0, 1]
    if constexpr (isFloat) return static_cast<float>(v);
    else return static_cast<Channel>(std::lround(std::clamp(v, 0.0, 1.0) * PF_MAX_CHAN16));
  };
  return makeImage<Pixel>(width, height, [&](int x, int y) {
    auto channel = [&](int c) -> Channel {
      switch (kind) {
        case 0: return level(isFloat ? 1.4 * unit(rng) - 0.2 : unit(rng));
        case 1: return level(0.2 + 0.2 * c + 0.01 * x + 0.004 * y + 0.02 * signedUnit(rng));
        case 2: return level((x * 3 + y > 2 * width ? 0.8 - 0.1 * c : 0.001 + 0.002 * c) + 0.05 * signedUnit(rng) * (isFloat ? 0.02 : 1));
        case 3: {
          const double extremes[5] = {0, 1.0 / PF_MAX_CHAN16, 0.5, 1 - 1.0 / PF_MAX_CHAN16, 1};
          return level(extremes[pick(rng)]);
        }
        default: {  // float only: now and then a value no arithmetic keeps finite
          if constexpr (isFloat) {
            const float odd[5] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 3e38f, 1e-40f};
            if (unit(rng) < 0.03) return odd[pick(rng)];
          }
          return level(unit(rng));
        }
      }
    };
    Pixel p;
    p.alpha = level(((x * 7 + y) % 11) / 10.0);
    p.red = channel(0), p.green = channel(1), p.blue = channel(2);
    return p;
  });
}

// Pixels that differ in any bit, alpha included.
template <class Pixel>
int differingPixels(const Image& got, const Image& want) {
  int differing = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      differing += std::memcmp(&got.at<Pixel>(x, y), &want.at<Pixel>(x, y), sizeof(Pixel)) != 0;
  return differing;
}

// Runs the fast path and the exact one over the same picture; returns how many
// pixels differ in any bit.
template <class Pixel>
int fastAgainstExact(const Image& in, Settings s, const noisecut::DeepOptions& options) {
  const double ks = noisecut::gaussFactor(s.distance);
  const double kr = noisecut::gaussFactor(noisecut::valueSpread<Pixel>(s.luminance));
  const noisecut::Spatial spatial(ks);
  const Extent extent{in.width(), in.height()};
  const Band band{0, in.height()};
  Image fast = in, exact = in;
  auto run = [&](const auto& weigh) {
    EXPECT_TRUE(noisecut::filterBandDeep<Pixel>(in.world(), fast.world(), extent, band, s.radius, weigh, options));
    noisecut::filterBand<Pixel>(in.world(), exact.world(), extent, band, s.radius, weigh);
  };
  if constexpr (Depth<Pixel>::isFloat) {
    run(noisecut::FloatWeights{spatial, kr});
  } else {
    std::vector<double> table(noisecut::kWordRangeEntries);
    for (int k = 0; k < noisecut::kWordRangeEntries; ++k) table[std::size_t(k)] = noisecut::DirectRange{kr}(k);
    run(noisecut::SeparateWeights<noisecut::WordRange>{spatial, {table.data()}});
  }
  return differingPixels<Pixel>(fast, exact);
}

template <class Pixel>
void checkDeepFastPath() {
  if (!noisecut::deepUsable()) GTEST_SKIP() << "no AVX2 and FMA here";
  struct Size {
    int width, height, padding;
  };
  // Room for several vectors and the scalar ends, for one, or for none; padded rows too.
  const Size sizes[] = {{37, 7, 0}, {23, 5, 24}, {10, 3, 0}, {7, 4, 40}, {3, 2, 0}};
  std::mt19937 rng(23);
  noisecut::DeepTally tally;
  for (const Settings& s : kFastSettings)
    for (const Size size : sizes)
      for (int kind = 0; kind < (Depth<Pixel>::isFloat ? 5 : 4); ++kind) {
        SCOPED_TRACE(::testing::Message() << "radius " << s.radius << " distance " << s.distance << " luminance "
                                          << s.luminance << ", " << size.width << "x" << size.height << " padding "
                                          << size.padding << ", kind " << kind);
        const Image plain = randomDeepImage<Pixel>(kind, size.width, size.height, rng);
        Image in(size.width, size.height, depthOf<Pixel>(), size.padding);
        for (int y = 0; y < in.height(); ++y)
          for (int x = 0; x < in.width(); ++x) in.at<Pixel>(x, y) = plain.at<Pixel>(x, y);
        // The widest vectors the processor has, and the AVX2 ones.
        for (const noisecut::Lanes lanes : {noisecut::Lanes::widest, noisecut::Lanes::eight})
          EXPECT_EQ(fastAgainstExact<Pixel>(in, s, {1, &tally, lanes}), 0);
      }
  EXPECT_GT(tally.vector, 0);
  std::cout << "[ share ] " << tally.exact << " of " << tally.vector + tally.exact
            << " vector-path pixels recomputed exactly\n";
}

TEST(NoiseCutFast, WordPathGivesTheExactPathsBytes) { checkDeepFastPath<PF_Pixel16>(); }
TEST(NoiseCutFast, FloatPathGivesTheExactPathsBits) { checkDeepFastPath<PF_PixelFloat>(); }

// The float bound takes the fast weight 2^x within 1.56e-12 of the true one
// (relative) from 0 down to -1000, where it stops, and exactly 1 at the centre.
QZ_FAST8_TARGET void fastExp2(const double x[4], double out[4]) {
  _mm256_storeu_pd(out, noisecut::exp2NonPositive(_mm256_loadu_pd(x)));
}

TEST(NoiseCutFast, FloatWeightsKeepTheirErrorBound) {
  if (!noisecut::deepUsable()) GTEST_SKIP() << "no AVX2 and FMA here";
  double worst = 0;
  for (int k = 0; k <= 400000; k += 4) {
    double x[4], got[4];
    for (int j = 0; j < 4; ++j) x[j] = std::max(-1000.0, -(k + j) / 400.0 - (k + j) % 7 * 1e-3);  // 0 … -1000
    fastExp2(x, got);
    for (int j = 0; j < 4; ++j) {
      const long double want = std::exp2(static_cast<long double>(x[j]));
      worst = std::max(worst, static_cast<double>(std::fabs((got[j] - want) / want)));
    }
  }
  EXPECT_LT(worst, 1.56e-12);
  const double zero[4] = {0.0, -0.0, -1e-300, -1.0}, expected[4] = {1.0, 1.0, 1.0, 0.5};
  double got[4];
  fastExp2(zero, got);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(got[j], expected[j]) << "at " << zero[j];
}

// On ordinary footage (a gentle ramp with a few levels of noise, as in the
// benchmarks) the bound is tight enough that the exact arithmetic stays rare.
TEST(NoiseCutFast, FloatPathRarelyFallsBackOnOrdinaryFootage) {
  if (!noisecut::deepUsable()) GTEST_SKIP() << "no AVX2 and FMA here";
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> noise(-6, 6);
  const int width = 200, height = 40;
  const Image in = makeImage<PF_PixelFloat>(width, height, [&](int x, int y) {
    auto level = [&](int base) { return static_cast<float>(base + noise(rng)) / 255.0f; };
    return PF_PixelFloat{1, level(90 + 40 * x / width), level(120 + 30 * y / height), level(150 - 25 * (x + y) / (width + height))};
  });
  for (const Settings& s : {kDefaults, Settings{5.0, 2.0, 4}}) {
    SCOPED_TRACE(::testing::Message() << "radius " << s.radius);
    noisecut::DeepTally tally;
    EXPECT_EQ(fastAgainstExact<PF_PixelFloat>(in, s, {1, &tally}), 0);
    EXPECT_LT(tally.exact * 100, tally.vector + tally.exact);
    std::cout << "[ share ] " << tally.exact << " of " << tally.vector + tally.exact
              << " vector-path pixels recomputed exactly\n";
  }
}

TEST(NoiseCutFast, FloatPathKeepsNonFiniteValuesExact) {
  if (!noisecut::deepUsable()) GTEST_SKIP() << "no AVX2 and FMA here";
  const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 3e38f, -3e38f, 1e-40f, -0.0f};
  std::mt19937 rng(4);
  for (const float v : odd) {
    SCOPED_TRACE(::testing::Message() << "value " << v);
    Image in = randomDeepImage<PF_PixelFloat>(1, 19, 6, rng);
    in.at<PF_PixelFloat>(9, 3).green = v;
    in.at<PF_PixelFloat>(4, 1).red = v;
    EXPECT_EQ(fastAgainstExact<PF_PixelFloat>(in, kDefaults, {}), 0);
  }
}

// The float bound is what keeps the output exact. Blocks of one window each,
// odd about their centre (value 0 there, ±a at mirrored taps): the centre's
// mean is 0 up to the rounding left over from the sums, and the fast and exact
// weights leave different leftovers, far apart in floats that small. Only the
// bound sends those pixels to the exact arithmetic; without it they come out wrong.
TEST(NoiseCutFast, FloatPathNeedsItsBound) {
  if (!noisecut::deepUsable()) GTEST_SKIP() << "no AVX2 and FMA here";
  const Settings s{5.0, 50.0, 2};
  const int block = 2 * s.radius + 1, across = 12, down = 3;
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> value(-0.6f, 0.6f);
  std::vector<float> odd(std::size_t(across * down * block * block * 3));
  for (int b = 0; b < across * down; ++b)
    for (int at = 0; at < block * block / 2; ++at)
      for (int c = 0; c < 3; ++c) {
        const float v = value(rng);
        const std::size_t base = std::size_t(b) * block * block * 3;
        odd[base + std::size_t(at) * 3 + c] = v;
        odd[base + std::size_t(block * block - 1 - at) * 3 + c] = -v;
      }
  const Image in = makeImage<PF_PixelFloat>(across * block, down * block, [&](int x, int y) {
    const std::size_t at = (std::size_t(y / block * across + x / block) * block * block + std::size_t(y % block * block + x % block)) * 3;
    return PF_PixelFloat{1, odd[at], odd[at + 1], odd[at + 2]};
  });
  for (const noisecut::Lanes lanes : {noisecut::Lanes::widest, noisecut::Lanes::eight}) {
    EXPECT_EQ(fastAgainstExact<PF_PixelFloat>(in, s, {1, nullptr, lanes}), 0);
    // Without the bound (only NaN still falls back), most block centres are wrong.
    EXPECT_GT(fastAgainstExact<PF_PixelFloat>(in, s, {0.0, nullptr, lanes}), across * down / 2);
  }
}

#endif

}  // namespace
}  // namespace qz
