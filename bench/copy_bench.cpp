// The floor every effect is measured against: the host's copy of a whole frame.
#include "bench/bench_support.h"
#include "bench/sample_frames.h"
#include "host/context.h"

namespace qz::bench {
namespace {

void copy(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Scroll");  // any instance: the copy is the host's
  const host::Image input = convertDepth(sampleFlat(lines), depthOfBits(bits));
  host::Image output(input.width(), input.height(), input.depth());
  host::CallState call(*host::hostState(*effect));
  host::CallState* impl = &call;
  impl->registerWorld(input.world(), input.depth(), host::pixelFormatOf(input.depth()));
  impl->registerWorld(output.world(), output.depth(), host::pixelFormatOf(output.depth()));
  PF_Rect rect{0, 0, input.width(), input.height()};
  host::CallScope scope(impl);
  PF_EffectWorld in = input.world(), out = output.world();
  for (auto _ : state) {
    impl->utils.value.copy(reinterpret_cast<PF_ProgPtr>(impl), &in, &out, &rect, &rect);
    benchmark::DoNotOptimize(output.rowData(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(input.width()) * input.height());
}

QZ_DEPTHS_AND_SIZES(copy, "Copy")

}  // namespace
}  // namespace qz::bench
