#include "bench/bench_support.h"

namespace qz::bench {
namespace {

void scroll(benchmark::State& state, int bits) {
  auto effect = openEffect("Scroll");
  effect->setSlider(1, 7);
  effect->setSlider(2, 3);
  effect->setCheckbox(3, true);
  renderLoop(state, *effect, convertDepth(flatFrame(), depthOfBits(bits)));
}

BENCHMARK_CAPTURE(scroll, 8bit, 8)->Name("Scroll/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll, 16bit, 16)->Name("Scroll/16bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll, 32bit, 32)->Name("Scroll/32bit/1080p")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz::bench
