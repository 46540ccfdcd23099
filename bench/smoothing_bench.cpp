// Smoothing on the sample artwork: flat fills with aliased line art, so that
// the time goes where real pictures put it (flat spans passed over, edges worked).
#include "bench/bench_support.h"
#include "bench/sample_frames.h"

namespace qz::bench {
namespace {

void smoothing(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Smoothing");
  renderLoop(state, *effect, convertDepth(sampleArtwork(lines), depthOfBits(bits)));
}

QZ_DEPTHS_AND_SIZES(smoothing, "Smoothing")

}  // namespace
}  // namespace qz::bench
