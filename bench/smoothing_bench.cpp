// Smoothing on the sample artwork: flat fills with aliased line art, so that
// the time goes where real pictures put it (flat spans passed over, edges worked).
#include "bench/bench_support.h"
#include "samples/artwork.h"

namespace qz::bench {
namespace {

void smoothing(benchmark::State& state, int bits) {
  auto effect = openEffect("Smoothing");
  renderLoop(state, *effect, convertDepth(samples::artwork(kWidth, kHeight), depthOfBits(bits)));
}

BENCHMARK_CAPTURE(smoothing, 8bit, 8)->Name("Smoothing/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smoothing, 16bit, 16)->Name("Smoothing/16bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smoothing, 32bit, 32)->Name("Smoothing/32bit/1080p")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz::bench
