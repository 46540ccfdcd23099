/*
 * Times the Scroll effect with fixed slider and checkbox settings on the flat frame, at three
 * depths and two sizes.
 */
#include "bench/bench_support.h"
#include "bench/sample_frames.h"

namespace qz::bench {
namespace {

void scroll(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Scroll");
  effect->setSlider(1, 7);
  effect->setSlider(2, 3);
  effect->setCheckbox(3, true);
  renderLoop(state, *effect, convertDepth(sampleFlat(lines), depthOfBits(bits)));
}

QZ_DEPTHS_AND_SIZES(scroll, "Scroll")

}  // namespace
}  // namespace qz::bench
