// Renders at once: several instances of several effects, and several threads
// on one instance, each render with values of its own (the bundle declares
// itself fully safe). Run under the tsan preset, this is where a race between
// renders would show.
#include <algorithm>
#include <array>
#include <cstring>
#include <latch>
#include <map>
#include <thread>

#include "tests/ofx/ofx_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz;
using namespace qz::ofxtest;

constexpr int kW = 24, kH = 18, kRounds = 3;

struct Effect {
  std::string name;
  std::unique_ptr<TestHost> host;
  cli::Picture expected;
};

TEST(Threads, InstancesRenderAtOnceAsEachAlone) {
  const cli::Picture picture = testPicture(kW, kH, cli::FileDepth::U16);
  std::vector<Effect> effects;
  for (const char* name : {"Blur", "NoiseCut", "Keying"})
    effects.push_back({name, preparedHost(name), qzfxRender(name, picture, settingsFor(name), false)});

  TestImage source(0, 0, kW, kH, "OfxBitDepthShort", true);
  putPicture(picture, source, {0, 0, kW, kH});
  struct Job {
    TestInstance* instance;
    const cli::Picture* expected;
  };
  std::vector<std::unique_ptr<TestInstance>> instances;
  std::vector<Job> jobs;
  for (Effect& e : effects) {
    // Two instances of each, and two threads on the first.
    for (int k = 0; k < 2; ++k) {
      OfxStatus status;
      instances.push_back(e.host->createInstance(kFilter, status));
      ASSERT_EQ(status, kOfxStatOK);
      applySettings(*instances.back(), e.name, settingsFor(e.name));
      instances.back()->setSource(&source);
      jobs.push_back({instances.back().get(), &e.expected});
      if (k == 0) jobs.push_back({instances.back().get(), &e.expected});
    }
  }
  std::vector<int> mismatches(jobs.size(), 0), failures(jobs.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t j = 0; j < jobs.size(); ++j)
    threads.emplace_back([&, j] {
      for (int round = 0; round < kRounds; ++round) {
        TestImage output(0, 0, kW, kH, "OfxBitDepthShort", round % 2 == 0);
        if (jobs[j].instance->render({0, 0, kW, kH}, 1, round, &output) != kOfxStatOK) ++failures[j];
        else if (!(takePicture(output, {0, 0, kW, kH}, cli::FileDepth::U16).u16 == jobs[j].expected->u16))
          ++mismatches[j];
      }
    });
  for (auto& t : threads) t.join();
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    EXPECT_EQ(failures[j], 0) << "job " << j;
    EXPECT_EQ(mismatches[j], 0) << "job " << j;
  }
  instances.clear();
  for (Effect& e : effects) EXPECT_EQ(e.host->imagesHeld(), 0);
}

// ---- one instance, renders at once with values of their own ------------------

constexpr int kTimes = 4, kThreads = 4, kOwnRounds = 2;
constexpr int kOwnW = 30, kOwnH = 22;

// Sliders keyed so that every time 0 ... kTimes - 1 renders differently
// (table index, the value at each time); the other values are settingsFor's.
using Keys = std::vector<std::pair<int, std::array<double, kTimes>>>;
const std::map<std::string, Keys> kKeys = {
    {"Smoothing", {{2, {97, 60, 30, 80}}, {3, {20, 0, 10, 5}}, {7, {97, 60, 30, 80}}, {8, {20, 0, 10, 5}}}},
    {"Diffusion", {{38, {1.5, 0.5, 3, 6}}}},
    {"Gradation", {{67, {4, 1, 8, 2}}}},
    {"PseudoShading", {{10, {1.5, 0.5, 3, 6}}}},
    {"ColorChange", {{1, {1, 40, 60, 80}}}},
    {"Keying", {{4, {5, 25, 45, 70}}}},
    {"NoiseCut", {{2, {40, 10, 20, 5}}}},
    {"ExpandRegion", {{2, {2, 1, 4, 6}}}},
    {"BandingReducer", {{1, {100, 95, 100, 90}}, {3, {2, 4, 6, 9}}}},
    {"CustomMask", {{2, {3, 1, 6, 10}}}},
    {"Scroll", {{1, {7, -3, 12, 1}}}},
    {"Blur", {{1, {3, 1, 6, 10}}}},
};

void keySliders(TestInstance& instance, const std::string& effect) {
  const auto& kind = kindOf(effect);
  for (const auto& [index, values] : kKeys.at(effect)) {
    ParamObject& p = paramOfEntry(instance, kind, index);
    for (int t = 0; t < kTimes; ++t) p.keys[t] = {values[static_cast<std::size_t>(t)]};
  }
}

struct Rendered {
  OfxStatus status = kOfxStatFailed;
  cli::Picture picture;
};

Rendered renderAt(TestInstance& instance, const TestDepth& depth, int time) {
  TestImage output(0, 0, kOwnW, kOwnH, depth.ofx, time % 2 == 0);
  Rendered r;
  r.status = instance.render({0, 0, kOwnW, kOwnH}, 1, time, &output);
  r.picture = takePicture(output, {0, 0, kOwnW, kOwnH}, depth.file);
  return r;
}

bool samePicture(const cli::Picture& a, const cli::Picture& b) {
  return a.u8 == b.u8 && a.u16 == b.u16 &&
         std::equal(a.f32.begin(), a.f32.end(), b.f32.begin(), b.f32.end(),
                    [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
}

class OneInstance : public ::testing::TestWithParam<const char*> {};

// Every render at its own time reads the values at that time and renders
// with them alone: with four threads on one instance at once, each result
// equals the same render made alone, and the results of the times differ
// (so values that crossed between renders would show).
TEST_P(OneInstance, RendersAtOnceEachUseTheValuesOfTheirTime) {
  const std::string effect = GetParam();
  auto host = preparedHost(effect);
  for (const TestDepth& depth : kDepths) {
    SCOPED_TRACE(depth.ofx);
    OfxStatus status;
    auto instance = host->createInstance(kFilter, status);
    ASSERT_EQ(status, kOfxStatOK);
    applySettings(*instance, effect, settingsFor(effect));
    keySliders(*instance, effect);
    TestImage source(0, 0, kOwnW, kOwnH, depth.ofx, true);
    putPicture(testPicture(kOwnW, kOwnH, depth.file), source, {0, 0, kOwnW, kOwnH});
    instance->setSource(&source);

    std::vector<cli::Picture> alone;
    for (int t = 0; t < kTimes; ++t) {
      Rendered r = renderAt(*instance, depth, t);
      ASSERT_EQ(r.status, kOfxStatOK) << "time " << t;
      alone.push_back(std::move(r.picture));
    }
    for (int t = 0; t < kTimes; ++t)
      for (int u = 0; u < t; ++u) EXPECT_FALSE(samePicture(alone[t], alone[u])) << "times " << u << " and " << t;

    // Each thread takes every time in turn, from its own start, so that at
    // any moment the renders under way are at different times.
    std::vector<std::vector<Rendered>> got(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int j = 0; j < kThreads; ++j)
      threads.emplace_back([&, j] {
        start.arrive_and_wait();
        for (int k = 0; k < kOwnRounds * kTimes; ++k) got[j].push_back(renderAt(*instance, depth, (j + k) % kTimes));
      });
    for (auto& t : threads) t.join();
    for (int j = 0; j < kThreads; ++j)
      for (int k = 0; k < kOwnRounds * kTimes; ++k) {
        const int time = (j + k) % kTimes;
        EXPECT_EQ(got[j][k].status, kOfxStatOK) << "thread " << j << " time " << time;
        EXPECT_TRUE(samePicture(got[j][k].picture, alone[time])) << "thread " << j << " time " << time;
      }
    instance.reset();
    EXPECT_EQ(host->imagesHeld(), 0);
  }
  EXPECT_TRUE(host->refusals().empty()) << describeRefusals(*host);
}

INSTANTIATE_TEST_SUITE_P(Effects, OneInstance, ::testing::ValuesIn(qz::test::kEffects));

}  // namespace
