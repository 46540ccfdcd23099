// Renders at once, as current compositing hosts make them (multi-frame
// rendering): every effect at every depth on both paths renders eight
// different pictures with different settings from four threads, through one
// instance and then through two, and each output equals the same render made
// alone, byte for byte (float bit for bit). BandingReducer's dither stays
// within its bounds and is drawn afresh for every render. A plug-in that does
// not declare threaded rendering gets its renders one at a time.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using qz::host::EffectInstance;
using qz::host::Image;
using qz::host::ParamValues;
using qz::host::PixelDepth;

constexpr int kThreads = 4;
constexpr int kJobs = 8;
constexpr int kWidth = 37, kHeight = 29;

// The pictures' colours, which the colour parameters take too, so that what
// the effects look for is there.
constexpr PF_Pixel8 kPalette[] = {{255, 250, 250, 250}, {255, 30, 30, 30},   {255, 220, 40, 60},
                                  {255, 40, 200, 90},   {255, 90, 140, 220}, {255, 240, 200, 180}};
constexpr int kColours = static_cast<int>(std::size(kPalette));

// Picture `job`: flat areas with stair-stepped borders, a drawn line, a few
// odd pixels, transparent and half-transparent parts.
PF_Pixel8 pictureAt(int job, int x, int y) {
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^
               static_cast<unsigned>(job + 1) * 83492791u;
  h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
  PF_Pixel8 p = kPalette[((x + job * 3) / 6 + (y + job) / 5 * 2 + job) % kColours];
  if ((x + 2 * y + job) % 17 == 0) p = kPalette[1];
  if (h % 23 == 0) p = {255, A_u_char(h >> 8), A_u_char(h >> 16), A_u_char(h >> 24)};
  if (x < 3 + job % 4) p.alpha = 0;
  else if (y > kHeight - 4) p.alpha = A_u_char(100 + 20 * job);
  return p;
}

template <class Pixel>
Image pictureIn(int job) {
  return qz::test::makeImage<Pixel>(kWidth, kHeight,
                                    [&](int x, int y) { return qz::test::atDepth<Pixel>(pictureAt(job, x, y)); });
}

Image picture(int job, PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return pictureIn<PF_Pixel8>(job);
    case PixelDepth::U16: return pictureIn<PF_Pixel16>(job);
    case PixelDepth::F32: break;
  }
  return pictureIn<PF_PixelFloat>(job);
}

// Settings `job` of an effect: every slider somewhere along its range, the
// checkboxes, popups and colours in turn, differently for every job.
ParamValues settings(const EffectInstance& e, int job) {
  ParamValues v = e.paramValues();
  for (int k = 1; k < v.count(); ++k) {
    const PF_ParamDef& d = v.param(k);
    const double t = ((job * 5 + k * 3) % 9) / 8.0;
    const int turn = job + k;
    switch (d.param_type) {
      case PF_Param_SLIDER: v.setSlider(k, d.u.sd.slider_min + t * (d.u.sd.slider_max - d.u.sd.slider_min)); break;
      case PF_Param_FLOAT_SLIDER:
        v.setSlider(k, d.u.fs_d.slider_min + t * (d.u.fs_d.slider_max - d.u.fs_d.slider_min));
        break;
      case PF_Param_CHECKBOX: v.setCheckbox(k, turn % 3 != 0); break;
      case PF_Param_POPUP: v.setPopup(k, 1 + turn % std::max<int>(1, d.u.pd.num_choices)); break;
      case PF_Param_COLOR: v.setColor(k, kPalette[turn % kColours]); break;
      default: break;
    }
  }
  return v;
}

struct Job {
  Image input;
  ParamValues values;
};

struct Rendered {
  Image output;
  std::string failure;  // empty when the render succeeded
};

Rendered renderJob(EffectInstance& e, const Job& job, bool legacy) {
  Rendered r{Image(job.input.width(), job.input.height(), job.input.depth()), {}};
  try {
    const PF_Err err =
        legacy ? e.legacyRender(job.input, r.output, job.values) : e.smartRender(job.input, r.output, job.values);
    if (err != PF_Err_NONE) r.failure = "error " + std::to_string(err);
  } catch (const std::exception& x) {
    r.failure = x.what();
  }
  return r;
}

// Every job rendered by `threads` threads at once (all starting together),
// job i through instances[i % instances.size()]; the outputs in job order.
std::vector<Rendered> atOnce(const std::vector<EffectInstance*>& instances, const std::vector<Job>& jobs, bool legacy,
                             int threads = kThreads) {
  std::vector<Rendered> out(jobs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<int> ready{0};
  const auto work = [&] {
    ++ready;
    while (ready.load() < threads) std::this_thread::yield();
    for (std::size_t i; (i = next++) < jobs.size();) out[i] = renderJob(*instances[i % instances.size()], jobs[i], legacy);
  };
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) running.emplace_back(work);
  for (auto& t : running) t.join();
  return out;
}

std::unique_ptr<EffectInstance> open(const std::string& name) {
  auto e = qz::test::openEffect(name);
  callLog(*e).setDetailed(false);
  return e;
}

struct Path {
  PixelDepth depth;
  bool legacy;
};
const Path kPaths[] = {{PixelDepth::U8, false},  {PixelDepth::U16, false}, {PixelDepth::F32, false},
                       {PixelDepth::U8, true}, {PixelDepth::U16, true}};

std::string pathName(const Path& p) { return std::string(depthName(p.depth)) + (p.legacy ? " legacy" : " smart"); }

// Each output within `bound(job)` of the reference: an exact comparison, or
// BandingReducer's dither bounds.
using Check = std::function<::testing::AssertionResult(const Image& got, const Image& want, int job)>;

::testing::AssertionResult same(const Image& got, const Image& want, int) {
  if (got.samePixels(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "differs from the render made alone";
}

void checkAll(const std::string& what, const std::vector<Rendered>& got, const std::vector<Image>& want,
              const Check& check) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(what + ", picture " + std::to_string(i));
    ASSERT_EQ(got[i].failure, "");
    EXPECT_TRUE(check(got[i].output, want[i], static_cast<int>(i)));
  }
}

// For each path: the jobs alone on one instance, then at once through one
// instance and through two, every output checked against the lone one.
void rendersAtOnceMatchRendersAlone(const std::string& name, const std::function<Image(EffectInstance&, const Job&, bool)>& alone,
                                    const std::function<Check(const std::vector<Job>&)>& checkFor) {
  for (const Path& path : kPaths) {
    SCOPED_TRACE(name + " " + pathName(path));
    auto serial = open(name), one = open(name), a = open(name), b = open(name);
    std::vector<Job> jobs;
    for (int j = 0; j < kJobs; ++j) jobs.push_back({picture(j, path.depth), settings(*serial, j)});
    std::vector<Image> want;
    for (const Job& j : jobs) want.push_back(alone(*serial, j, path.legacy));
    EXPECT_EQ(serial->mostRendersAtOnce(), 1);
    const Check check = checkFor(jobs);
    checkAll("one instance", atOnce({one.get()}, jobs, path.legacy), want, check);
    checkAll("two instances", atOnce({a.get(), b.get()}, jobs, path.legacy), want, check);
    for (const EffectInstance* e : {serial.get(), one.get(), a.get(), b.get()}) {
      EXPECT_TRUE(qz::test::noLeaks(*e));
      // A build for hosts before multi-frame rendering is served as they serve it.
      if (!QZ_EFFECTS_THREADED_RENDERING) {
        EXPECT_EQ(e->mostRendersAtOnce(), 1);
      }
    }
  }
}

class RendersAtOnce : public ::testing::TestWithParam<const char*> {};

TEST_P(RendersAtOnce, EqualTheSameRendersMadeAlone) {
  const std::string name = GetParam();
  EXPECT_EQ(qz::test::plugin(name)->rendersConcurrently(), QZ_EFFECTS_THREADED_RENDERING == 1);
  rendersAtOnceMatchRendersAlone(
      name,
      [](EffectInstance& e, const Job& j, bool legacy) {
        Rendered r = renderJob(e, j, legacy);
        EXPECT_EQ(r.failure, "");
        return std::move(r.output);
      },
      [](const std::vector<Job>&) { return Check(same); });
}

// BandingReducer's dither differs from render to render: BandingReducerAtOnce below.
std::vector<const char*> deterministicEffects() {
  std::vector<const char*> names;
  for (const char* name : qz::test::kEffects)
    if (std::string(name) != "BandingReducer") names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, RendersAtOnce, ::testing::ValuesIn(deterministicEffects()),
                         [](const auto& info) { return std::string(info.param); });

// ---- BandingReducer's dither -----------------------------------------------------

constexpr int kStrength = 4;  // "拡散強度", percent

// The largest change the dither can make to a channel's mean: the noise lies
// in [-M/2, M/2) with M = L x S / l <= S, and goes into the sum of the L
// similar pixels before the division, so the mean moves by at most S / 2
// (at 8 and 16 bits one level more through the truncation).
double ditherBound(PixelDepth depth, double strength) {
  switch (depth) {
    case PixelDepth::U8: {
      const int s = static_cast<int>(strength * 255 / 100);
      return s == 0 ? 0 : s / 2 + 1;
    }
    case PixelDepth::U16: {
      const int s = static_cast<int>(strength * 32768 / 100);
      return s == 0 ? 0 : s / 2 + 1;
    }
    case PixelDepth::F32: break;
  }
  return strength / 100 / 2 + 1e-6;
}

template <class Pixel>
::testing::AssertionResult withinPixels(const Image& got, const Image& want, double bound) {
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const Pixel g = got.at<Pixel>(x, y), w = want.at<Pixel>(x, y);
      const double d = std::max({std::fabs(double(g.red) - double(w.red)), std::fabs(double(g.green) - double(w.green)),
                                 std::fabs(double(g.blue) - double(w.blue))});
      if (std::memcmp(&g.alpha, &w.alpha, sizeof g.alpha) != 0 || !(d <= bound))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << g << " where the render without "
                                             << "dither gives " << w << " (bound " << bound << ")";
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult withinDither(const Image& got, const Image& undithered, double strength) {
  const double bound = ditherBound(got.depth(), strength);
  switch (got.depth()) {
    case PixelDepth::U8: return withinPixels<PF_Pixel8>(got, undithered, bound);
    case PixelDepth::U16: return withinPixels<PF_Pixel16>(got, undithered, bound);
    case PixelDepth::F32: break;
  }
  return withinPixels<PF_PixelFloat>(got, undithered, bound);
}

double strengthOf(const ParamValues& v) { return v.param(kStrength).u.fs_d.value; }

Image undithered(EffectInstance& e, const Job& j, bool legacy) {
  Job quiet{j.input, j.values};
  quiet.values.setSlider(kStrength, 0);
  Rendered r = renderJob(e, quiet, legacy);
  EXPECT_EQ(r.failure, "");
  return std::move(r.output);
}

// With dither each render differs, so every render at once is held to the
// bounds around the same render without dither.
TEST(BandingReducerAtOnce, StaysWithinTheDitherOfTheSameRenderAlone) {
  rendersAtOnceMatchRendersAlone("BandingReducer", undithered, [](const std::vector<Job>& jobs) {
    return Check([&jobs](const Image& got, const Image& want, int job) {
      return withinDither(got, want, strengthOf(jobs[static_cast<std::size_t>(job)].values));
    });
  });
}

// One picture and one setting rendered again and again at once: every render
// draws its own numbers (no two renders got the same from a generator that two
// threads tore), within the bounds.
TEST(BandingReducerAtOnce, EveryRenderAtOnceDrawsItsOwnDither) {
  for (const Path& path : kPaths) {
    SCOPED_TRACE(pathName(path));
    auto serial = open("BandingReducer"), one = open("BandingReducer");
    Job job{picture(2, path.depth), one->paramValues()};
    job.values.setSlider(kStrength, 60);
    job.values.setSlider(3, 2);  // a small disc: many pixels alike enough to dither
    const Image quiet = undithered(*serial, job, path.legacy);
    const std::vector<Job> jobs(kJobs, job);
    const std::vector<Rendered> got = atOnce({one.get()}, jobs, path.legacy);
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].failure, "");
      EXPECT_TRUE(withinDither(got[i].output, quiet, 60)) << "render " << i;
      EXPECT_FALSE(got[i].output.samePixels(quiet)) << "render " << i << " has no dither";
      for (std::size_t k = 0; k < i; ++k)
        EXPECT_FALSE(got[i].output.samePixels(got[k].output)) << "renders " << k << " and " << i << " drew the same";
    }
    EXPECT_TRUE(qz::test::noLeaks(*one));
  }
}

// ---- the host's turns ------------------------------------------------------------

struct Turns {
  std::shared_ptr<qz::host::Plugin> plugin;
  std::unique_ptr<EffectInstance> a, b;
  explicit Turns(const char* file) : plugin(qz::test::testPlugin(file)) {
    a = std::make_unique<EffectInstance>(plugin);
    b = std::make_unique<EffectInstance>(plugin);
    for (EffectInstance* e : {a.get(), b.get()}) {
      e->setUp();
      callLog(*e).clear();
    }
  }
  std::vector<Job> jobs(int n) const {
    std::vector<Job> j;
    for (int i = 0; i < n; ++i) j.push_back({picture(i, PixelDepth::U8), a->paramValues()});
    return j;
  }
};

// The probe without the flag fails a render that overlaps another of its
// renders; the host serialises them over both instances, and says so.
TEST(RenderTurns, APluginWithoutTheThreadedFlagRendersOneFrameAtATime) {
  Turns t("QZ_Probe");
  ASSERT_FALSE(t.plugin->rendersConcurrently());
  for (bool legacy : {false, true})
    for (const auto& r : atOnce({t.a.get(), t.b.get()}, t.jobs(3 * kThreads), legacy)) EXPECT_EQ(r.failure, "");
  EXPECT_EQ(t.a->mostRendersAtOnce(), 1);
  EXPECT_EQ(t.b->mostRendersAtOnce(), 1);
  EXPECT_EQ(t.plugin->mostRendersAtOnce(), 1);
  EXPECT_EQ(t.plugin->rendersInFlight(), 0);
}

// The probe with the flag waits in each render for another to join it: one
// instance from two threads, then two instances, both paths.
TEST(RenderTurns, APluginWithTheThreadedFlagRendersFramesAtOnce) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "smart");
    // Fresh instances for each count: an instance's most at once is over all
    // its renders.
    Turns one("QZ_ProbeThreaded");
    ASSERT_TRUE(one.plugin->rendersConcurrently());
    for (const auto& r : atOnce({one.a.get()}, one.jobs(2), legacy, 2)) EXPECT_EQ(r.failure, "");
    EXPECT_EQ(one.a->mostRendersAtOnce(), 2);
    Turns two("QZ_ProbeThreaded");
    for (const auto& r : atOnce({two.a.get(), two.b.get()}, two.jobs(2), legacy, 2)) EXPECT_EQ(r.failure, "");
    EXPECT_EQ(two.a->mostRendersAtOnce(), 2);
    EXPECT_EQ(two.b->mostRendersAtOnce(), 2);
    EXPECT_EQ(callLog(*two.a).count(qz::host::Service::CheckoutOutput) +
                  callLog(*two.b).count(qz::host::Service::CheckoutOutput),
              legacy ? 0 : 2)
        << "each render's calls merged into its own instance's log";
    EXPECT_GE(two.plugin->mostRendersAtOnce(), 2);
    EXPECT_EQ(two.plugin->rendersInFlight(), 0);
  }
}

}  // namespace
