// BandingReducer: the edge image and its closing, the similar-disc mean against
// a direct reference, protection, the dither's range and generator, float
// clamping, and a scratch image that cannot be allocated.
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "effects/bandingreducer/bandingreducer.h"
#include "tests/support/test_support.h"

// Allocation failure on demand: the allocation of exactly `gFailSize` bytes
// that comes after `gFailSkip` others of that size fails once. Every form of
// new and delete is replaced so that the plug-in's nothrow forms reach it too.
namespace {
// Zero means that no failure is armed. allocate() sets it back to zero when the failure fires, so
// a test can also read it to learn whether the planned request was ever made.
std::atomic<std::size_t> gFailSize{0};
// Counts down on requests of the armed size only, because the size is compared first. With 0 the
// first match fails, with 2 the third does.
std::atomic<int> gFailSkip{0};

void* allocate(std::size_t n) {
  // The test n != 0 keeps a zero-byte request from matching the disarmed value. Both counters are
  // atomic because worker threads allocate through here as well.
  if (n != 0 && n == gFailSize.load() && gFailSkip.fetch_sub(1) == 0) {
    // Disarming before the return makes the failure happen once: whatever gtest or the clean-up
    // allocates next succeeds, even at the same size.
    gFailSize = 0;
    return nullptr;
  }
  // operator new has to give a non-null pointer even for zero bytes, while malloc(0) may return
  // null, which allocateOrThrow would take for a failure.
  return std::malloc(n ? n : 1);
}
void* allocateOrThrow(std::size_t n) {
  // The planned null becomes std::bad_alloc here, as callers of the plain forms expect. The
  // nothrow forms call allocate() directly and pass the null on.
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
// These operators pair malloc with free by design; inlined into gtest's `new
// TestClass`, the compiler sees a default-looking new matched with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// Each form of delete ends in free because the news above take their memory from malloc. The size
// and the nothrow tag play no part, and free accepts null, as delete must.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace qz {
namespace {

using host::Image;
using host::PixelDepth;
using test::makeImage;

template <class Pixel>
using Ch = typename Depth<Pixel>::Channel;

using qz::test::depthOf;

// A channel value from an 8-bit level (16-bit with odd low bits, float off the 255 grid).
template <class Pixel>
Ch<Pixel> level(int v) {
  // Level 9 becomes 9 * 128 + 4 = 1156 at 16 bits, so the low bits are in use, and 9 / 251 in
  // float. Levels above 251 come out slightly over 1 in float; flatImage's alpha reaches them in a
  // large enough picture.
  if constexpr (Depth<Pixel>::isFloat) return static_cast<float>(v) / 251.0f;
  else if constexpr (Depth<Pixel>::bits == 16) return static_cast<A_u_short>(v * 128 + (v % 5));
  else return static_cast<A_u_char>(v);
}

// The colours are one constant while alpha changes from pixel to pixel, so a pass that smoothed or
// overwrote alpha would show up although the colours look untouched.
template <class Pixel>
Image flatImage(int width, int height, Ch<Pixel> v) {
  return makeImage<Pixel>(width, height, [=](int x, int y) {
    return Pixel{level<Pixel>((x * 7 + y * 3) % 256), v, v, v};
  });
}

// Bands of a few levels with noise, and a bright square with hard edges.
template <class Pixel>
Image bandedImage(int width, int height, unsigned seed) {
  // The fixed seed gives the same picture on every call, so a test can build the input once and
  // compare the render and the reference over it.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-2, 2);
  return makeImage<Pixel>(width, height, [&](int x, int y) {
    // Both bounds are exclusive, so the square is 5 columns by 6 rows: at width 30 it covers x 16
    // to 20 and y 3 to 8. In a picture as small as 3 x 2 it does not appear at all.
    const bool square = x > width / 2 && x < width / 2 + 6 && y > 2 && y < 9;
    // Red rises one level every four columns, from 90 to 97 over 31 columns, and green one level
    // every three rows. The noise of up to 2 levels either way is therefore larger than a step.
    const int band = 90 + x / 4;
    // Braced initialisers are evaluated from left to right, so the noise is drawn in the order
    // red, green, blue. Inside the square no number is drawn, which shifts the sequence for the
    // pixels after it.
    return Pixel{level<Pixel>(x % 3 == 0 ? 0 : 200), level<Pixel>(square ? 240 : band + noise(rng)),
                 level<Pixel>(square ? 20 : 60 + y / 3 + noise(rng)), level<Pixel>(square ? 240 : 150 + noise(rng))};
  });
}

// ---- the passes written out directly ----------------------------------------

template <class Pixel>
using Rgb = std::array<Ch<Pixel>, 3>;

// Computes |Gx| + |Gy| per colour channel with plain bounds checks instead of clipped spans. The
// result has three channels per pixel and no alpha, so channel c here is channel c + 1 in the
// output of a pass.
template <class Pixel>
std::vector<Rgb<Pixel>> sobelReference(const Image& in) {
  const int W = in.width(), H = in.height();
  const int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}, ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
  std::vector<Rgb<Pixel>> e(static_cast<std::size_t>(W * H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        // Double holds the integer sums exactly, so one type serves all depths without changing
        // the result at 8 and 16 bits.
        double gx = 0, gy = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // A neighbour outside the picture adds nothing, which equals reading it as zero. The
            // weights then no longer cancel, and that is why even a flat picture has edges along
            // its border.
            if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H) continue;
            const Pixel p = in.at<Pixel>(x + dx, y + dy);
            const Ch<Pixel> v = c == 0 ? p.red : c == 1 ? p.green : p.blue;
            // In float the product is formed in single precision before it joins the double sum,
            // because the pass under test must be matched in its rounding and overflow too.
            if constexpr (Depth<Pixel>::isFloat) {
              gx += static_cast<float>(kx[dy + 1][dx + 1]) * v;
              gy += static_cast<float>(ky[dy + 1][dx + 1]) * v;
            } else {
              gx += kx[dy + 1][dx + 1] * int{v};
              gy += ky[dy + 1][dx + 1] * int{v};
            }
          }
        const double m = std::abs(gx) + std::abs(gy);
        // The limit comes before the cast: a sum of 300 at 8 bits has to become 255, whereas a
        // bare conversion would not fit the channel.
        e[y * W + x][c] = static_cast<Ch<Pixel>>(m > Depth<Pixel>::max ? Depth<Pixel>::max : m);
      }
  return e;
}

// Takes the maximum or minimum over the full (2r + 1) x (2r + 1) square, at a cost that grows with
// r squared. It writes to a new vector, since results stored in place would be read again by later
// windows.
template <class T>
std::vector<T> morphologyReference(const std::vector<T>& e, int W, int H, int r, bool dilate) {
  std::vector<T> out(e.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        // Starting from the centre pixel, which is always inside the picture, gives a valid first
        // value for both the maximum and the minimum.
        auto m = e[y * W + x][c];
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            // Outside positions are skipped and not read as zero. For the minimum a zero would win
            // everywhere along the border and wipe out the protected ring there.
            if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H) continue;
            const auto v = e[(y + dy) * W + x + dx][c];
            m = dilate ? std::max(m, v) : std::min(m, v);
          }
        out[y * W + x][c] = m;
      }
  return out;
}

// Marks the pixels that smoothing must leave alone: the edge image is dilated, eroded, and its
// largest colour channel compared with the threshold.
template <class Pixel>
std::vector<bool> protectedReference(const Image& in, double threshold, int expansion) {
  const int W = in.width(), H = in.height();
  // Dilating by expansion + 1 and eroding by 1 leaves a net growth of expansion. For a border ring
  // with expansion 2, dilation reaches rings 0 to 3 and erosion takes ring 3 away again, so rings
  // 0 to 2 stay protected.
  const auto closed = morphologyReference(morphologyReference(sobelReference<Pixel>(in), W, H, expansion + 1, true),
                                          W, H, 1, false);
  const auto limit = bandingreducer::scaled<Pixel>(threshold);
  std::vector<bool> p(closed.size());
  // The comparison is strict, so an edge exactly at the limit is still smoothed. One channel above
  // the limit is enough to protect the whole pixel.
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::max({closed[i][0], closed[i][1], closed[i][2]}) > limit;
  return p;
}

// Strength 0: unprotected pixels get the truncated mean of their similar disc neighbours.
template <class Pixel>
Image smoothingReference(const Image& in, double threshold, int expansion, int b) {
  const int W = in.width(), H = in.height();
  const auto isProtected = protectedReference<Pixel>(in, threshold, expansion);
  const auto A = bandingreducer::scaled<Pixel>(threshold);
  // Starting from a copy keeps alpha and the protected pixels as they were. The sums below read
  // from the input, so a smoothed pixel never feeds into its neighbours' means.
  Image out = in;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (isProtected[y * W + x]) continue;
      const Pixel p = in.at<Pixel>(x, y);
      double s[3] = {};
      int L = 0;
      for (int dy = -b; dy <= b; ++dy)
        for (int dx = -b; dx <= b; ++dx) {
          // The disc is strict: dx² + dy² must stay below b². Radius 1 therefore holds the centre
          // alone, and radius 5 holds 69 pixels, with (4, 2) inside at 20 and (4, 3) outside at
          // 25.
          if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H || dx * dx + dy * dy >= b * b) continue;
          const Pixel n = in.at<Pixel>(x + dx, y + dy);
          auto near = [&](double a, double c) { return std::abs(a - c) <= A; };
          // All three colours have to be within the threshold of the centre pixel; alpha has no
          // say. The centre differs from itself by 0 and always counts, so L is at least 1 when
          // mean() divides by it.
          if (!near(n.red, p.red) || !near(n.green, p.green) || !near(n.blue, p.blue)) continue;
          ++L, s[0] += n.red, s[1] += n.green, s[2] += n.blue;
        }
      auto mean = [&](double sum) -> Ch<Pixel> {
        // Float divides and then clamps to [0, 1]. The integer depths truncate: a sum of 359 over
        // 3 pixels gives 119, not 120.
        if constexpr (Depth<Pixel>::isFloat) return static_cast<float>(std::clamp(sum / L, 0.0, 1.0));
        else return static_cast<Ch<Pixel>>(static_cast<int>(sum) / L);
      };
      Pixel& o = out.at<Pixel>(x, y);
      o.red = mean(s[0]), o.green = mean(s[1]), o.blue = mean(s[2]);
    }
  return out;
}

// ---- helpers -------------------------------------------------------------------

struct Settings {
  // Threshold and strength are percentages; a strength of 10 gives a noise range of 25 at 8 bits.
  // The tests fill this struct by position, so changing the order of the fields would silently
  // change their settings.
  double threshold = 2.5;
  int expansion = 0;
  int radius = 5;
  double strength = 10.0;
};

// Opens a new instance and passes the settings to sliders 1 to 4 in the order of the fields. The
// caller owns the instance and can render with it more than once.
std::unique_ptr<host::EffectInstance> bandingReducer(const Settings& s) {
  auto effect = test::openEffect("BandingReducer");
  effect->setSlider(1, s.threshold);
  effect->setSlider(2, s.expansion);
  effect->setSlider(3, s.radius);
  effect->setSlider(4, s.strength);
  return effect;
}

// Renders with an instance of its own, then checks the error code and the leaks. The checks are
// EXPECT because gtest's ASSERT needs a function that returns void; after a failure the picture is
// still returned.
Image rendered(const Settings& s, const Image& in) {
  Image out(in.width(), in.height(), in.depth());
  auto effect = bandingReducer(s);
  EXPECT_EQ(effect->smartRender(in, out), PF_Err_NONE);
  EXPECT_TRUE(test::noLeaks(*effect));
  return out;
}

// Tolerance applies to the float colours only: integer pixels and float alpha must be equal. A NaN
// colour counts as different, since a comparison with NaN is false.
template <class Pixel>
void expectPixelsNear(const Image& got, const Image& want, float tolerance = 1e-6f) {
  int reported = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const Pixel g = got.at<Pixel>(x, y), w = want.at<Pixel>(x, y);
      bool same = g == w;
      if constexpr (Depth<Pixel>::isFloat)
        same = g.alpha == w.alpha && std::abs(g.red - w.red) <= tolerance &&
               std::abs(g.green - w.green) <= tolerance && std::abs(g.blue - w.blue) <= tolerance;
      // The counter moves only on a mismatch, so at most five pixels are reported per call and a
      // wholly wrong picture does not flood the log.
      if (!same && reported++ < 5) ADD_FAILURE() << "at (" << x << ", " << y << "): " << g << " want " << w;
    }
}

// Runs one pass task over a four-channel image through the pool with 3 workers.
template <class Pixel>
std::vector<Ch<Pixel>> runPass(WorkerJobTask task, const Ch<Pixel>* source, int sourceStride, int W, int H,
                               int windowRadius = 0) {
  // The elements start at zero, so a channel that a pass does not write reads as 0 afterwards.
  std::vector<Ch<Pixel>> out(static_cast<std::size_t>(4 * W * H));
  WorkerJob job;
  job.source = source, job.sourceStride = sourceStride;
  // Strides count channels, not bytes or pixels. The scratch rows have no padding, hence 4 * W.
  job.destination = out.data(), job.destinationStride = 4 * W;
  job.width = W, job.height = H, job.windowRadius = windowRadius;
  // The hook holds during the launch only and is reset right after it, so later tests see the
  // machine's own processor count. A fixed 3 makes the rows split into bands on any machine.
  platform::threadTestHooks.processors = 3;
  LaunchWorkerJob(task, &job);
  platform::threadTestHooks = {};
  return out;
}

// Together with strideOf this turns a host image into the pointer and stride that a WorkerJob
// takes.
template <class Pixel>
const Ch<Pixel>* firstChannel(const Image& image) {
  return reinterpret_cast<const Ch<Pixel>*>(image.rowData(0));
}
// Row bytes include any padding, so dividing them by the channel size gives the true step between
// rows, which can be more than 4 * width.
template <class Pixel>
int strideOf(const Image& image) {
  return static_cast<int>(image.rowBytes() / sizeof(Ch<Pixel>));
}

// ---- edge image ------------------------------------------------------------------

template <class Pixel>
void checkFlatEdgeImage(Ch<Pixel> v, double tolerance) {
  // Six rows are enough for corners, sides and an interior that the dilation by 1 does not fill,
  // so the erosion has something to take back.
  const int W = 9, H = 6;
  const Image in = flatImage<Pixel>(W, H, v);
  const auto e = runPass<Pixel>(&bandingreducer::edgeTask<Pixel>, firstChannel<Pixel>(in), strideOf<Pixel>(in), W, H);
  const double most = Depth<Pixel>::max;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool side = x == 0 || x == W - 1, end = y == 0 || y == H - 1;
      // At a side one column of weights falls away, which leaves 4v in one direction and 0 in the
      // other. A corner keeps 3v in both, 6v together. For v = 30 that is 120 and 180; for v = 50
      // the corner's 300 is limited to 255.
      const double want = side && end ? std::min(6.0 * v, most) : side || end ? std::min(4.0 * v, most) : 0.0;
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(e[4 * (y * W + x) + c], want, tolerance) << x << "," << y;
    }
  // The closing keeps that ring one pixel wide.
  const auto dilated = runPass<Pixel>(&bandingreducer::morphologyTask<Pixel, true>, e.data(), 4 * W, W, H, 1);
  // Dilation spreads the border values one pixel inwards. Each pixel of that second ring then
  // touches a lower value further in, so erosion by 1 gives back the edge image exactly.
  const auto closed = runPass<Pixel>(&bandingreducer::morphologyTask<Pixel, false>, dilated.data(), 4 * W, W, H, 1);
  for (int i = 0; i < W * H; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(closed[4 * i + c], e[4 * i + c]) << i;
}

TEST(BandingReducer, AFlatImageHasEdgesOnlyOnItsBorder) {
  checkFlatEdgeImage<PF_Pixel8>(30, 0);
  checkFlatEdgeImage<PF_Pixel8>(50, 0);  // corners limited to 255
  checkFlatEdgeImage<PF_Pixel16>(6000, 0);
  checkFlatEdgeImage<PF_PixelFloat>(0.1f, 1e-6);
}

TEST(BandingReducer, EdgePassesMatchADirectSobelAndMorphology) {
  const Image in = bandedImage<PF_Pixel16>(23, 14, 4);
  const int W = 23, H = 14;
  const auto e = runPass<PF_Pixel16>(&bandingreducer::edgeTask<PF_Pixel16>, firstChannel<PF_Pixel16>(in),
                                     strideOf<PF_Pixel16>(in), W, H);
  const auto want = sobelReference<PF_Pixel16>(in);
  for (int r : {1, 3}) {
    // The passes keep alpha as channel 0 and the references do not have it, hence the + 1 in the
    // comparisons below.
    const auto d = runPass<PF_Pixel16>(&bandingreducer::morphologyTask<PF_Pixel16, true>, e.data(), 4 * W, W, H, r);
    const auto wantD = morphologyReference(want, W, H, r, true);
    for (int i = 0; i < W * H; ++i)
      for (int c = 0; c < 3; ++c) {
        // ASSERT stops at the first difference: a wrong edge value would spread through the
        // dilation and produce many follow-up failures.
        ASSERT_EQ(e[4 * i + 1 + c], want[i][c]) << i;
        ASSERT_EQ(d[4 * i + 1 + c], wantD[i][c]) << "radius " << r << " at " << i;
      }
  }
}

// ---- smoothing -------------------------------------------------------------------

template <class Pixel>
void checkUndithered() {
  struct Case {
    int width, height;
    Settings s;
  };
  // Strength is 0 in every case, so the dither's amplitude is 0 and the output can be compared
  // with a plain mean. In the 1 x 1 picture just the centre weight, 0, is applied, so its edge is
  // 0 and the pixel is smoothed to itself; in 3 x 2 the disc is cut off on all sides.
  const Case cases[] = {{31, 14, {2.5, 0, 5, 0}}, {31, 14, {1.0, 1, 3, 0}}, {20, 17, {6.0, 0, 10, 0}},
                        {20, 17, {100.0, 4, 2, 0}}, {1, 1, {2.5, 0, 5, 0}},   {3, 2, {50.0, 0, 4, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " threshold " << c.s.threshold
                                      << " expansion " << c.s.expansion << " radius " << c.s.radius);
    const Image in = bandedImage<Pixel>(c.width, c.height, 9);
    expectPixelsNear<Pixel>(rendered(c.s, in), smoothingReference<Pixel>(in, c.s.threshold, c.s.expansion, c.s.radius));
  }
}

TEST(BandingReducer, StrengthZeroGivesTheTruncatedSimilarDiscMeanAt8Bits) { checkUndithered<PF_Pixel8>(); }
TEST(BandingReducer, StrengthZeroGivesTheTruncatedSimilarDiscMeanAt16Bits) { checkUndithered<PF_Pixel16>(); }
TEST(BandingReducer, StrengthZeroGivesTheSimilarDiscMeanInFloat) { checkUndithered<PF_PixelFloat>(); }

// Goes through the host's other render call, at 8 bits, and expects the same reference result as
// the smart render.
TEST(BandingReducer, LegacyRenderSmoothsTheSameWay) {
  const Image in = bandedImage<PF_Pixel8>(25, 12, 2);
  Image out(25, 12, PixelDepth::U8);
  auto effect = bandingReducer({3.0, 0, 4, 0});
  ASSERT_EQ(effect->legacyRender(in, out), PF_Err_NONE);
  expectPixelsNear<PF_Pixel8>(out, smoothingReference<PF_Pixel8>(in, 3.0, 0, 4));
}

TEST(BandingReducer, ProtectedPixelsAndAlphaStayBitForBit) {
  const Image in8 = bandedImage<PF_Pixel8>(30, 16, 6);
  const Image in16 = bandedImage<PF_Pixel16>(30, 16, 6);
  // The dither is on here, so smoothed pixels cannot be predicted. The test compares alpha
  // everywhere and the colours just where the reference says protected.
  const Settings s{10.0, 0, 5, 10.0};
  const Image out8 = rendered(s, in8), out16 = rendered(s, in16);
  const auto p8 = protectedReference<PF_Pixel8>(in8, 10.0, 0), p16 = protectedReference<PF_Pixel16>(in16, 10.0, 0);
  int protectedCount = 0, changed = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 30; ++x) {
      EXPECT_EQ(out8.at<PF_Pixel8>(x, y).alpha, in8.at<PF_Pixel8>(x, y).alpha);
      EXPECT_EQ(out16.at<PF_Pixel16>(x, y).alpha, in16.at<PF_Pixel16>(x, y).alpha);
      if (p8[y * 30 + x]) {
        EXPECT_EQ(out8.at<PF_Pixel8>(x, y), in8.at<PF_Pixel8>(x, y)) << x << "," << y;
      }
      if (p16[y * 30 + x]) {
        EXPECT_EQ(out16.at<PF_Pixel16>(x, y), in16.at<PF_Pixel16>(x, y)) << x << "," << y;
      }
      protectedCount += p8[y * 30 + x];
      changed += !(out8.at<PF_Pixel8>(x, y) == in8.at<PF_Pixel8>(x, y));
    }
  // The border ring of a 30 x 16 picture alone has 2 * 30 + 2 * 14 = 88 pixels. The two counts
  // show that the picture has plenty of both kinds, so the checks above are not passed by an empty
  // set.
  EXPECT_GT(protectedCount, 80);  // the border and the square's edges
  EXPECT_GT(changed, 150);
}

TEST(BandingReducer, RadiusOneAddsTheWholeNoiseRange) {
  // l = L = 1: noise (r mod S) - S / 2, S = 25 at 8 bits and 3276 at 16 bits.
  const int W = 40, H = 30;
  const Image in8 = flatImage<PF_Pixel8>(W, H, 100);
  const Image in16 = flatImage<PF_Pixel16>(W, H, 16000);
  // Radius 1 averages the centre with nothing else, so the output minus the input is the noise
  // itself.
  const Image out8 = rendered({2.5, 0, 1, 10.0}, in8), out16 = rendered({2.5, 0, 1, 10.0}, in16);
  std::set<int> seen8;
  // Both start values lie outside the possible range, so the first pixel replaces them.
  int low16 = 1 << 20, high16 = -1;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      seen8.insert(out8.at<PF_Pixel8>(x, y).red - 100);
      const int d16 = out16.at<PF_Pixel16>(x, y).green - 16000;
      low16 = std::min(low16, d16), high16 = std::max(high16, d16);
      const PF_Pixel8 p = out8.at<PF_Pixel8>(x, y);
      EXPECT_TRUE(p.red == p.green && p.green == p.blue) << "one noise for all three channels";
    }
  // At 8 bits, 38 * 28 = 1064 inner pixels cover 25 possible values many times over, so both ends
  // and the exact count can be required.
  EXPECT_EQ(*seen8.begin(), -12);
  EXPECT_EQ(*seen8.rbegin(), 12);
  EXPECT_EQ(seen8.size(), 25u);
  EXPECT_GE(low16, -1638);
  EXPECT_LE(high16, 1637);
  // With 3276 possible values the 1064 pixels need not hit either end, so the test asks for values
  // near the ends and none beyond.
  EXPECT_LT(low16, -1500);
  EXPECT_GT(high16, 1500);
}

TEST(BandingReducer, AFlatAreaAtTheDefaultsDithersBetweenItsLevelAndTheOneBelow) {
  // l = L = 69, M = 25: noise -12 … 12 over 69 truncates to 0 or -1.
  const int W = 40, H = 30;
  const Image in = flatImage<PF_Pixel8>(W, H, 120);
  // A noise of -12 gives (69 * 120 - 12) / 69 = 119.8, truncated to 119, while 0 to 12 stay at
  // 120.
  const Image out = rendered({}, in);
  std::set<int> seen;
  // The radius 5 disc reaches 4 pixels, so a margin of 4 keeps it whole. Nearer the border fewer
  // pixels would count and the noise per pixel would differ.
  for (int y = 4; y < H - 4; ++y)
    for (int x = 4; x < W - 4; ++x) seen.insert(out.at<PF_Pixel8>(x, y).blue);
  EXPECT_EQ(seen, (std::set<int>{119, 120}));
}

TEST(BandingReducer, ExpansionGrowsTheProtectedBorder) {
  const int W = 30, H = 24;
  const Image in = flatImage<PF_Pixel8>(W, H, 100);
  for (int expansion : {0, 2, 4}) {
    SCOPED_TRACE(::testing::Message() << "expansion " << expansion);
    const Image out = rendered({2.5, expansion, 1, 10.0}, in);
    int changedNextRing = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The distance to the nearest side, with 0 on the border itself, matches the way the
        // protected area grows inwards.
        const int ring = std::min({x, y, W - 1 - x, H - 1 - y});
        const bool same = out.at<PF_Pixel8>(x, y) == in.at<PF_Pixel8>(x, y);
        if (ring <= expansion) {
          EXPECT_TRUE(same) << x << "," << y;
        }
        // Noise can be 0, so a pixel in the first unprotected ring may keep its value. The ring is
        // therefore counted: at expansion 4 it has 64 pixels, of which more than 20 must change.
        if (ring == expansion + 1) changedNextRing += !same;
      }
    EXPECT_GT(changedNextRing, 20);
  }
}

TEST(BandingReducer, FloatOutputIsClampedWhereUnprotectedAndKeptWhereProtected) {
  const int W = 16, H = 12;
  for (float v : {1.5f, -0.3f}) {
    const Image in = flatImage<PF_PixelFloat>(W, H, v);
    const Image out = rendered({}, in);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        // On the border the edge measure is limited to 1, well above the threshold, so the value
        // passes through unclamped. Inside, the noise is far too small to bring 1.5 or -0.3 back
        // into [0, 1], so the clamp decides the result exactly.
        const float want = border ? v : v > 1 ? 1.0f : 0.0f;
        EXPECT_EQ(out.at<PF_PixelFloat>(x, y).red, want) << x << "," << y;
        EXPECT_EQ(out.at<PF_PixelFloat>(x, y).alpha, in.at<PF_PixelFloat>(x, y).alpha);
      }
  }
}

TEST(BandingReducer, FloatDitherStaysWithinHalfItsAmplitude) {
  // Radius 1: M = S = 0.1, so the output lies in [v - 0.05, v + 0.05).
  const int W = 40, H = 30;
  const Image in = flatImage<PF_PixelFloat>(W, H, 0.5f);
  const Image out = rendered({2.5, 0, 1, 10.0}, in);
  double low = 1, high = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      const double d = out.at<PF_PixelFloat>(x, y).red - 0.5;
      low = std::min(low, d), high = std::max(high, d);
    }
  // The small allowance covers the rounding of the output to single precision at the lower end.
  EXPECT_GE(low, -0.05 - 1e-7);
  EXPECT_LT(high, 0.05);
  // Staying within the bounds would also hold for no noise at all; the spread shows that over nine
  // tenths of the range of 0.1 is used.
  EXPECT_GT(high - low, 0.09);
}

// ---- the generator ---------------------------------------------------------------

TEST(BandingReducer, XorShiftFollowsThePublishedSequence) {
  // A local copy, so the shared generators do not move. The first numbers pin both the start state
  // and the step.
  bandingreducer::XorShift128 g = bandingreducer::kXorShiftStart;
  EXPECT_EQ(g.next(), 3701687786u);
  EXPECT_EQ(g.next(), 458299110u);
  EXPECT_EQ(g.next(), 2500872618u);
}

// Workers of renders at once take their seeds from the one state of their
// depth: the seeds of all of them together are the sequence's next numbers,
// each once, as if they had been drawn one after another (a state torn by
// two threads would repeat or skip numbers, or leave the sequence).
TEST(BandingReducer, SeedsDrawnAtOnceAreTheSequenceInSomeOrder) {
  using Shared = bandingreducer::SharedGenerator<16>;
  constexpr int kThreads = 8, kEach = 2000;
  // Taken before any thread starts. This copy is stepped alone below and gives the numbers the
  // threads should have shared out.
  bandingreducer::XorShift128 expected = Shared::state;  // wherever earlier tests left it
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Threads wait until all eight have arrived, so their draws overlap instead of running one
      // after another.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      // Each thread appends to its own vector, and the outer one has its full size already, so the
      // only state they share here is the generator under test.
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(Shared::drawSeed());
    });
  for (auto& t : threads) t.join();
  // A multiset keeps repeats, so a number handed out twice does not pass for one draw. The order
  // is lost on purpose, since it depends on the scheduling.
  std::multiset<std::uint32_t> got, want;
  for (const auto& d : drawn) got.insert(d.begin(), d.end());
  for (int i = 0; i < kThreads * kEach; ++i) want.insert(expected.next());
  EXPECT_TRUE(got == want);
  const bandingreducer::XorShift128 now = Shared::state;
  // After 16000 steps the shared state must equal the copy's, which also rules out an extra or a
  // lost step that the drawn numbers alone might not show.
  EXPECT_TRUE(now.x == expected.x && now.y == expected.y && now.z == expected.z && now.w == expected.w);
}

TEST(BandingReducer, TheDitherRunsOnFromRenderToRender) {
  const Image in = flatImage<PF_Pixel8>(20, 20, 100);
  // One instance renders the same input twice, so a difference can only come from generator state
  // carried from one render to the next.
  auto effect = bandingReducer({2.5, 0, 1, 10.0});
  Image first(20, 20, PixelDepth::U8), second(20, 20, PixelDepth::U8);
  ASSERT_EQ(effect->smartRender(in, first), PF_Err_NONE);
  ASSERT_EQ(effect->smartRender(in, second), PF_Err_NONE);
  EXPECT_FALSE(first.samePixels(second));
}

TEST(BandingReducer, RendersAtTheSameDepthMayRunAtOnce) {
  const Image in = flatImage<PF_Pixel16>(48, 40, 16000);
  auto a = bandingReducer({2.5, 0, 1, 10.0}), b = bandingReducer({2.5, 0, 1, 10.0});
  Image outA(48, 40, PixelDepth::U16), outB(48, 40, PixelDepth::U16);
  // Starting from -1 means that a render which never stores its result counts as failed.
  PF_Err errA = -1, errB = -1;
  std::thread other([&] { errB = b->smartRender(in, outB); });
  errA = a->smartRender(in, outA);
  // The join has to come before errB and outB are read, as the other thread writes them.
  other.join();
  EXPECT_EQ(errA, PF_Err_NONE);
  EXPECT_EQ(errB, PF_Err_NONE);
  for (const Image* out : {&outA, &outB})
    for (int y = 1; y < 39; ++y)
      for (int x = 1; x < 47; ++x) {
        // Which render gets which seeds depends on timing, so only the noise range, -1638 to 1637,
        // can be checked here, not exact pixels.
        const int d = out->at<PF_Pixel16>(x, y).red - 16000;
        EXPECT_TRUE(d >= -1638 && d <= 1637) << d;
      }
}

// ---- scratch images --------------------------------------------------------------

// The map of protected pixels, and the closing's row rings (3 edge rows at the
// default expansion, 3 dilated rows and the closed row, one set per worker),
// are had before the passes: a frame without either is reported and keeps the
// copied input.
TEST(BandingReducer, ScratchThatCannotBeHadLeavesTheCopiedInput) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows plug-in allocates through its own runtime, out of this program's reach";
#endif
  const int W = 13, H = 11;
  // The sizes must match the requests to the byte: 13 * 11 = 143 for the map, and 7 rows of 4 * 13
  // two-byte channels, 728 bytes, per processor for the rings. A change in how the plug-in lays
  // out its scratch has to be repeated here.
  const struct {
    const char* what;
    std::size_t bytes;
  } cases[] = {
      {"protection map", std::size_t{W} * H},
      {"row rings", std::size_t(qz::platform::usableProcessors()) * 7 * 4 * W * sizeof(A_u_short)},
  };
  const Image in = bandedImage<PF_Pixel16>(W, H, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto effect = bandingReducer({});
    Image out(W, H, PixelDepth::U16);
    // The successful render first shows that these settings do change the picture. It also leaves
    // the smoothed result in the output, so equality with the input further down means that the
    // failed render copied it there.
    ASSERT_TRUE(effect->smartRender(in, out) == PF_Err_NONE && !out.samePixels(in)) << "nothing to smooth";
    // The skip count is set first because storing the size is what arms the failure.
    gFailSkip = 0;
    gFailSize = c.bytes;
    EXPECT_EQ(effect->smartRender(in, out), PF_Err_OUT_OF_MEMORY);
    // Zero here proves that a request of exactly this size was made; otherwise the size has gone
    // out of step with the plug-in.
    EXPECT_EQ(gFailSize.load(), 0u) << "the planned failure never happened";
    // Disarms the failure if it did not fire, so that a later allocation of this size does not
    // fail by accident.
    gFailSize = 0;
    EXPECT_TRUE(out.samePixels(in));
    EXPECT_TRUE(test::noLeaks(*effect));
  }
}

}  // namespace
}  // namespace qz
