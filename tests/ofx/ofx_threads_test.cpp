// Renders at once: several instances of several effects, and two threads on
// one instance (the bundle declares itself fully safe). Run under the tsan
// preset, this is where a race between renders would show.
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

}  // namespace
