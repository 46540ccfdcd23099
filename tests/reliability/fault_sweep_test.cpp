// Every host service a render uses is made to fail once, at every use, for every
// effect, depth and render path. Whatever fails, the host must get its resources
// back and a frame that is either the effect's whole result or not touched at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;
using qz::host::Service;

constexpr int kWidth = 9, kHeight = 7;
// Services called per pixel or per row are only failed at their first few uses;
// later uses take the same path through the code.
constexpr int kMaxUses = 4;

// What a failure of a service must do to the command's result.
enum class Outcome {
  Error,  // the command cannot do its work: a non-zero code
  None,   // the result of the call is ignored: PF_Err_NONE
  Any,    // either is in keeping with the rules (clean-up calls, optional helpers)
};

Outcome outcomeOf(Service s) {
  switch (s) {
    case Service::AcquireSuite:
    case Service::NewHandle:
    case Service::LockHandle:
    case Service::CheckoutParam:
    case Service::CheckoutLayer:
    case Service::CheckoutLayerPixels:
    case Service::CheckoutOutput:
    case Service::CheckinLayerPixels:
    case Service::GetPixelFormat:
    case Service::AegpNew:
    case Service::AegpFastBlur:  // an unblurred scratch world is not a finished frame
      return Outcome::Error;
    case Service::Sample:  // a failed sample leaves a pixel as it was; the frame goes on
      return Outcome::None;
    default:
      // Releases, unlocks, disposals, the copy utility (reported by the effects that
      // copy a finished result, ignored by those that paint over the copy) and the
      // remaining helpers: a failure may be passed on or ignored, but it must never
      // leak or crash.
      return Outcome::Any;
  }
}

// A pixel no effect makes from the pattern: the output is filled with it first.
template <class Pixel>
Pixel marker();
template <>
PF_Pixel8 marker<PF_Pixel8>() { return {17, 3, 251, 129}; }
template <>
PF_Pixel16 marker<PF_Pixel16>() { return {17, 32767 - 3, 251, 129}; }
template <>
PF_PixelFloat marker<PF_PixelFloat>() { return {-7.25f, 3.5f, -2.0f, 9.75f}; }

Image markedOutput(PixelDepth depth) {
  Image out(kWidth, kHeight, depth);
  switch (depth) {
    case PixelDepth::U8: { auto p = marker<PF_Pixel8>(); out.fill(&p); break; }
    case PixelDepth::U16: { auto p = marker<PF_Pixel16>(); out.fill(&p); break; }
    case PixelDepth::F32: { auto p = marker<PF_PixelFloat>(); out.fill(&p); break; }
  }
  return out;
}

template <class Pixel>
int markedPixels(const Image& out) {
  const Pixel m = marker<Pixel>();
  int n = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) n += std::memcmp(&out.at<Pixel>(x, y), &m, sizeof m) == 0;
  return n;
}

int markedPixels(const Image& out) {
  switch (out.depth()) {
    case PixelDepth::U8: return markedPixels<PF_Pixel8>(out);
    case PixelDepth::U16: return markedPixels<PF_Pixel16>(out);
    case PixelDepth::F32: return markedPixels<PF_PixelFloat>(out);
  }
  return 0;
}

struct Path {
  PixelDepth depth;
  bool legacy;
};
constexpr Path kPaths[] = {{PixelDepth::U8, false},
                           {PixelDepth::U16, false},
                           {PixelDepth::F32, false},
                           {PixelDepth::U8, true},
                           {PixelDepth::U16, true}};

std::string effectName(const std::filesystem::path& file) { return qz::host::Plugin::load(file)->shortName(); }

std::vector<std::string> effectNames() {
  std::vector<std::string> names;
  for (const auto& file : qz::host::findPlugins(QZ_PLUGIN_DIR)) names.push_back(effectName(file));
  return names;
}

PF_Err render(qz::host::EffectInstance& e, const Path& p, const Image& in, Image& out) {
  return p.legacy ? e.legacyRender(in, out) : e.smartRender(in, out);
}

TEST(FaultSweep, EveryUseOfEveryServiceFailsCleanly) {
  const auto names = effectNames();
  ASSERT_FALSE(names.empty()) << "no plug-ins in " << QZ_PLUGIN_DIR;
  int runs = 0;
  for (const auto& name : names) {
    for (const Path& p : kPaths) {
      const Image in = qz::test::patternImage(kWidth, kHeight, p.depth, 5);
      ASSERT_EQ(markedPixels(in), 0) << "the marker must not occur in the input";
      const std::string where = name + (p.legacy ? " legacy " : " smart ") + qz::host::depthName(p.depth);

      auto clean = qz::test::openEffect(name);
      Image cleanOut = markedOutput(p.depth);
      ASSERT_EQ(render(*clean, p, in, cleanOut), PF_Err_NONE) << where;
      ASSERT_TRUE(qz::test::noLeaks(*clean)) << where;
      ASSERT_EQ(markedPixels(cleanOut), 0) << where << ": a clean render writes every pixel";

      for (int si = 0; si < static_cast<int>(Service::Count); ++si) {
        const auto s = static_cast<Service>(si);
        const int uses = static_cast<int>(std::min<std::int64_t>(callLog(*clean).count(s), kMaxUses));
        for (int k = 1; k <= uses; ++k) {
          SCOPED_TRACE(where + ", " + qz::host::serviceName(s) + " use " + std::to_string(k));
          ++runs;
          auto e = qz::test::openEffect(name);
          faultPlan(*e).failOn(s, k);
          Image out = markedOutput(p.depth);
          const PF_Err err = render(*e, p, in, out);
          switch (outcomeOf(s)) {
            case Outcome::Error: EXPECT_NE(err, PF_Err_NONE); break;
            case Outcome::None: EXPECT_EQ(err, PF_Err_NONE); break;
            case Outcome::Any: break;
          }
          EXPECT_TRUE(qz::test::noLeaks(*e));
          EXPECT_EQ(callLog(*e).count(Service::CheckinLayerPixels), callLog(*e).count(Service::CheckoutLayerPixels))
              << "every pixel check-out is checked in";
          const int marked = markedPixels(out);
          EXPECT_TRUE(marked == 0 || marked == kWidth * kHeight)
              << marked << " of " << kWidth * kHeight << " pixels left unwritten";
        }
      }
    }
  }
  std::cout << "fault runs: " << runs << "\n";
  ::testing::Test::RecordProperty("fault_runs", runs);
}

TEST(FaultSweep, AFailedParameterAdditionFailsSetUp) {
  int runs = 0;
  for (const auto& name : effectNames()) {
    auto plugin = qz::test::plugin(name);
    qz::host::EffectInstance probe(plugin);
    probe.setUp();
    const int adds = static_cast<int>(callLog(probe).count(Service::AddParam));
    ASSERT_GT(adds, 0) << name;
    for (int k = 1; k <= adds; ++k) {
      SCOPED_TRACE(name + ", add_param use " + std::to_string(k));
      ++runs;
      qz::host::EffectInstance e(plugin);
      ASSERT_EQ(e.globalSetup(), PF_Err_NONE);
      faultPlan(e).failOn(Service::AddParam, k);
      EXPECT_NE(e.paramsSetup(), PF_Err_NONE);
      EXPECT_EQ(callLog(e).count(Service::AddParam), k) << "no parameter is added after the first failure";
      EXPECT_TRUE(qz::test::noLeaks(e));
    }
  }
  std::cout << "add_param fault runs: " << runs << "\n";
  ::testing::Test::RecordProperty("add_param_fault_runs", runs);
}

}  // namespace
