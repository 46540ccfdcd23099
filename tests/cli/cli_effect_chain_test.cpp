// An effect chain rendering frames from several threads at once.
#include <atomic>
#include <thread>
#include <vector>

#include "cli/effects/effect_chain.h"
#include "cli/error.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;

// The probe fails a render that starts while another of its renders runs; a
// chain naming it twice must still keep its renders one at a time.
TEST(EffectChain, OneLoadedPluginRendersOneFrameAtATimeEvenWhenNamedTwice) {
  const qz::clitest::ScopedEnv folder("QZ_PLUGIN_PATH", QZ_TEST_PLUGIN_DIR);
  const EffectChain chain({{"Probe", "", {}}, {"Probe", "", {}}});
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int frame = 0; frame < 10; ++frame) {
        try {
          chain.render(qz::test::makeImage<PF_Pixel8>(16, 4, [](int, int) { return PF_Pixel8{255, 1, 2, 3}; }),
                       false);
        } catch (const CliError&) {
          ++failures;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
