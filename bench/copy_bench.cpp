// The floor every effect is measured against: the host's copy of a whole frame.
#include "bench/bench_support.h"
#include "host/context.h"

namespace qz::bench {
namespace {

void copy(benchmark::State& state, int bits) {
  auto effect = openEffect("Scroll");  // any instance: the copy is the host's
  const host::Image input = convertDepth(flatFrame(), depthOfBits(bits));
  host::Image output(input.width(), input.height(), input.depth());
  host::EffectInstance::Impl* impl = host::hostState(*effect);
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

BENCHMARK_CAPTURE(copy, 8bit, 8)->Name("Copy/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy, 16bit, 16)->Name("Copy/16bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(copy, 32bit, 32)->Name("Copy/32bit/1080p")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz::bench
