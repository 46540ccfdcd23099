// BandingReducer's passes against the one-pixel-at-a-time passes they replace:
// the same bits at every depth, on random pictures of awkward sizes with
// padded rows, every dilation radius and blur radius, with and without the
// dither (from the same generator state), NaN and infinities in float, and
// with the lanes on and off.
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "effects/bandingreducer/bandingreducer.h"
#include "tests/effects/bandingreducer_reference.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;
using test::makeImage;
namespace br = bandingreducer;

template <class Pixel>
using Ch = typename Depth<Pixel>::Channel;

// Levels close together so that similarity is a coin toss at small thresholds,
// a few far ones, and in float values outside [0, 1], NaN and infinities.
// `finite` false leaves those out: an infinity spoils its neighbours' edge
// measure with NaN, and a NaN-free closing takes other routes.
template <class Pixel>
Image randomImage(int width, int height, unsigned seed, bool finite = false) {
  std::mt19937 rng(seed);
  auto channel = [&]() -> Ch<Pixel> {
    const int level = 100 + static_cast<int>(rng() % 9) + (rng() % 17 == 0 ? 120 : 0);
    if constexpr (Depth<Pixel>::isFloat) {
      switch (finite ? 5 : rng() % 64) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return 3e38f;  // 2 x this overflows in single precision
        case 4: return -0.4f;
        default: return static_cast<float>(level) / 255.0f + static_cast<float>(rng() % 1000) * 1e-7f;
      }
    } else if constexpr (Depth<Pixel>::bits == 16) {
      return static_cast<A_u_short>(level * 128 + static_cast<int>(rng() % 40));
    } else {
      return static_cast<A_u_char>(level);
    }
  };
  return makeImage<Pixel>(width, height, [&](int, int) {
    const Ch<Pixel> a = channel(), r = channel(), g = channel(), b = channel();
    return Pixel{a, r, g, b};
  }, 3 * static_cast<int>(sizeof(Pixel)) + 4);  // rows padded by a few pixels and a ragged tail
}

// The same bits, except that any two NaN count as equal: which operand's NaN
// a sum passes on is the compiler's choice (it may swap the operands of +),
// and no NaN reaches the output (the smoothing clamps it to 0).
template <class Channel>
bool sameBits(Channel a, Channel b) {
  if constexpr (std::is_same_v<Channel, float>)
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
  else return a == b;
}

// A four-channel scratch image of W x H, unpadded, as the plug-in keeps them.
template <class Pixel>
using Scratch = std::vector<Ch<Pixel>>;

template <class Pixel>
WorkerJob jobOver(const void* source, int sourceStride, void* destination, int destinationStride, int W, int H) {
  WorkerJob job;
  job.source = source, job.sourceStride = sourceStride;
  job.destination = destination, job.destinationStride = destinationStride;
  job.width = W, job.height = H;
  return job;
}

// Runs a task over `workers` bands one after another on this thread, so the
// bands see the shared dither generator in a fixed order.
template <class Task>
void inBands(WorkerJob job, int workers, Task task) {
  job.workerCount = workers;
  for (int i = 0; i < workers; ++i) {
    job.workerIndex = i;
    task(job);
  }
}

// The edge image, then its closing, by the reference passes or the new ones
// (with the lanes or without).
enum class Route { reference, onePerChannel, lanes };

template <class Pixel>
struct EdgeImages {
  Scratch<Pixel> edges, dilated, closed;
};

template <class Pixel, Route route>
EdgeImages<Pixel> edgePasses(const Image& in, int dilation, int workers) {
  const int W = in.width(), H = in.height();
  const auto stride = static_cast<int>(in.rowBytes() / sizeof(Ch<Pixel>));
  EdgeImages<Pixel> e{Scratch<Pixel>(4 * std::size_t(W) * H), Scratch<Pixel>(4 * std::size_t(W) * H),
                      Scratch<Pixel>(4 * std::size_t(W) * H)};
  auto run = [&](WorkerJobTask task, const void* from, int fromStride, Scratch<Pixel>& to, int radius) {
    WorkerJob job = jobOver<Pixel>(from, fromStride, to.data(), 4 * W, W, H);
    job.windowRadius = radius;
    inBands(job, workers, [&](WorkerJob& j) { task(&j); });
  };
  if constexpr (route == Route::reference) {
    run(&br::reference::edgeTask<Pixel>, in.rowData(0), stride, e.edges, 0);
    run(&br::reference::morphologyTask<Pixel, true>, e.edges.data(), 4 * W, e.dilated, dilation);
    run(&br::reference::morphologyTask<Pixel, false>, e.dilated.data(), 4 * W, e.closed, br::kErosionRadius);
  } else {
    constexpr bool lanes = route == Route::lanes;
    run(&br::edgeTask<Pixel, lanes>, in.rowData(0), stride, e.edges, 0);
    run(&br::morphologyTask<Pixel, true, lanes>, e.edges.data(), 4 * W, e.dilated, dilation);
    run(&br::morphologyTask<Pixel, false, lanes>, e.dilated.data(), 4 * W, e.closed, br::kErosionRadius);
  }
  return e;
}

// The closing straight from the picture, as the plug-in makes it.
template <class Pixel, bool lanes>
Scratch<Pixel> closingOf(const Image& in, int dilation, int workers) {
  const int W = in.width(), H = in.height();
  const auto stride = static_cast<int>(in.rowBytes() / sizeof(Ch<Pixel>));
  Scratch<Pixel> closed(4 * std::size_t(W) * H);
  WorkerJob job = jobOver<Pixel>(in.rowData(0), stride, closed.data(), 4 * W, W, H);
  job.windowRadius = dilation;
  inBands(job, workers, [&](WorkerJob& j) { br::closingTask<Pixel, lanes>(&j); });
  return closed;
}

// Colour channels only: the reference leaves the scratch alpha unwritten.
template <class Pixel>
void expectSameColours(const Scratch<Pixel>& got, const Scratch<Pixel>& want, const char* what) {
  int reported = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (i % 4 != 0 && !sameBits(got[i], want[i]) && reported++ < 5)
      ADD_FAILURE() << what << " differs at pixel " << i / 4 << " channel " << i % 4 << ": " << +got[i] << " want "
                    << +want[i];
}

struct Size {
  int width, height;
};
// Below, at and above the lane width (4 and 8 pixels) plus the disc, and past
// the 256-pixel chunk of the closing.
constexpr Size kSizes[] = {{1, 1}, {2, 1}, {1, 3}, {2, 2}, {3, 3}, {4, 2},   {7, 5},
                           {9, 4}, {12, 7}, {16, 3}, {21, 13}, {33, 9}, {270, 4}};

template <class Pixel>
void checkEdgePasses(bool finite = false) {
  unsigned seed = 1;
  for (const Size size : kSizes)
    for (int dilation = 1; dilation <= br::kMaxWindowRadius; ++dilation)
      for (int workers : {1, 3, 7}) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " dilation " << dilation << ", "
                                          << workers << " bands");
        const Image in = randomImage<Pixel>(size.width, size.height, seed++, finite);
        const auto want = edgePasses<Pixel, Route::reference>(in, dilation, workers);
        for (const auto& got : {edgePasses<Pixel, Route::onePerChannel>(in, dilation, workers),
                                edgePasses<Pixel, Route::lanes>(in, dilation, workers)}) {
          expectSameColours<Pixel>(got.edges, want.edges, "edge image");
          expectSameColours<Pixel>(got.dilated, want.dilated, "dilation");
          expectSameColours<Pixel>(got.closed, want.closed, "closing");
        }
        expectSameColours<Pixel>(closingOf<Pixel, false>(in, dilation, workers), want.closed, "closing in one pass");
        expectSameColours<Pixel>(closingOf<Pixel, true>(in, dilation, workers), want.closed,
                                 "closing in one pass, lanes");
      }
}

TEST(BandingReducerPasses, EdgeImageAndClosingMatchTheReferenceAt8Bits) { checkEdgePasses<PF_Pixel8>(); }
TEST(BandingReducerPasses, EdgeImageAndClosingMatchTheReferenceAt16Bits) { checkEdgePasses<PF_Pixel16>(); }
TEST(BandingReducerPasses, EdgeImageAndClosingMatchTheReferenceInFloat) { checkEdgePasses<PF_PixelFloat>(); }
TEST(BandingReducerPasses, EdgeImageAndClosingMatchTheReferenceInFiniteFloat) { checkEdgePasses<PF_PixelFloat>(true); }

// The smoothing pass over the reference closing, dither included: both routes
// start from the same generator state and must write the same bits.
template <class Pixel>
Image smoothed(const Image& in, const Scratch<Pixel>& mask, const br::SmoothingSettings<Pixel>& s, int workers,
               int route) {
  Image out = in;
  const auto stride = static_cast<int>(in.rowBytes() / sizeof(Ch<Pixel>));
  WorkerJob job = jobOver<Pixel>(in.rowData(0), stride, out.rowData(0), stride, in.width(), in.height());
  // The reference reads the closed edge image, the pass the plug-in's map of it.
  std::vector<std::uint8_t> map(std::size_t(in.width()) * in.height());
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = br::protectedBy(mask.data() + 4 * i, s.limit);
  if (route == 0) job.mask = mask.data(), job.maskStride = 4 * in.width();
  else job.mask = map.data(), job.maskStride = in.width();
  br::SharedGenerator<Depth<Pixel>::bits>::state = br::kXorShiftStart;
  inBands(job, workers, [&](WorkerJob& j) {
    if (route == 0) br::reference::smoothBand<Pixel>(j, s);
    else br::smoothBand<Pixel>(j, s, route == 2);
  });
  return out;
}

// An edge image that protects about one pixel in four, through one channel or
// another, so that whole lane groups, partial ones and free ones all occur
// (the closing of a noisy picture protects nearly everything).
template <class Pixel>
Scratch<Pixel> randomMask(int W, int H, unsigned seed) {
  std::mt19937 rng(seed);
  Scratch<Pixel> mask(4 * std::size_t(W) * H);
  for (std::size_t i = 0; i < mask.size(); i += 4)
    if (rng() % 4 == 0) mask[i + 1 + rng() % 3] = Depth<Pixel>::max;
  return mask;
}

template <class Pixel>
void checkSmoothing() {
  struct Case {
    double threshold, strength;
  };
  // Threshold 1.5 % is a few levels: similarity and protection both vary.
  const Case cases[] = {{1.5, 0.0}, {1.5, 10.0}, {4.0, 100.0}, {100.0, 37.0}};
  unsigned seed = 100;
  for (const Size size : kSizes)
    for (int radius = 1; radius <= br::kMaxBlurRadius; radius += (size.width > 100 ? 3 : 1))
      for (const Case c : cases) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " radius " << radius << " threshold "
                                          << c.threshold << " strength " << c.strength);
        const Image in = randomImage<Pixel>(size.width, size.height, seed++);
        const auto mask = randomMask<Pixel>(size.width, size.height, seed);
        const br::SmoothingSettings<Pixel> s{br::scaled<Pixel>(c.threshold), br::scaled<Pixel>(c.strength), radius};
        const int workers = 1 + static_cast<int>(seed % 3);
        const Image want = smoothed<Pixel>(in, mask, s, workers, 0);
        for (int route : {1, 2}) {
          SCOPED_TRACE(route == 2 ? "lanes" : "one pixel at a time");
          const Image got = smoothed<Pixel>(in, mask, s, workers, route);
          int reported = 0;
          for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
              const Pixel g = got.at<Pixel>(x, y), w = want.at<Pixel>(x, y);
              const bool same = sameBits(g.alpha, w.alpha) && sameBits(g.red, w.red) && sameBits(g.green, w.green) &&
                                sameBits(g.blue, w.blue);
              if (!same && reported++ < 5) ADD_FAILURE() << "at (" << x << ", " << y << "): " << g << " want " << w;
            }
        }
      }
}

TEST(BandingReducerPasses, SmoothingMatchesTheReferenceAt8Bits) { checkSmoothing<PF_Pixel8>(); }
TEST(BandingReducerPasses, SmoothingMatchesTheReferenceAt16Bits) { checkSmoothing<PF_Pixel16>(); }
TEST(BandingReducerPasses, SmoothingMatchesTheReferenceInFloat) { checkSmoothing<PF_PixelFloat>(); }

}  // namespace
}  // namespace qz
