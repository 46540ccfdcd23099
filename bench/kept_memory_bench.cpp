// What the memory the plug-ins keep between renders saves, and so what giving
// it back costs: the effects that keep working buffers, rendered frame after
// frame as a host renders a shot (`kept`: each render finds the buffers the
// one before used), and with a sequence set-down before every render
// (`given-back`: each render has its buffers mapped and faulted in afresh, as
// after the host removes an instance). Read as ratios to Copy of the same
// depth and size in the same run.
#include "bench/bench_support.h"
#include "bench/sample_frames.h"

namespace qz::bench {
namespace {

void keptOrGivenBack(benchmark::State& state, const char* name, int bits, int lines, bool givenBack) {
  auto effect = openEffect(name);
  const host::Image input = convertDepth(sampleArtwork(lines), depthOfBits(bits));
  host::Image output(input.width(), input.height(), input.depth());
  if (effect->smartRender(input, output) != PF_Err_NONE) {  // untimed: the host's own pool warm
    state.SkipWithError("render failed");
    return;
  }
  for (auto _ : state) {
    if (givenBack && effect->send(PF_Cmd_SEQUENCE_SETDOWN) != PF_Err_NONE) {
      state.SkipWithError("set-down failed");
      return;
    }
    if (effect->smartRender(input, output) != PF_Err_NONE) {
      state.SkipWithError("render failed");
      return;
    }
    benchmark::DoNotOptimize(output.rowData(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(input.width()) * input.height());
}

#define QZ_KEPT_OR_GIVEN_BACK(effect, bits, lines)                                                           \
  BENCHMARK_CAPTURE(keptOrGivenBack, effect##bits##lines##kept, #effect, bits, lines, false)                 \
      ->Name("KeptMemory/" #effect "/" #bits "bit/" #lines "p/kept")                                         \
      ->Unit(benchmark::kMillisecond)->UseRealTime();                                                         \
  BENCHMARK_CAPTURE(keptOrGivenBack, effect##bits##lines##given, #effect, bits, lines, true)                 \
      ->Name("KeptMemory/" #effect "/" #bits "bit/" #lines "p/given-back")                                   \
      ->Unit(benchmark::kMillisecond)->UseRealTime();

QZ_KEPT_OR_GIVEN_BACK(BandingReducer, 8, 2160)
QZ_KEPT_OR_GIVEN_BACK(Gradation, 8, 2160)
QZ_KEPT_OR_GIVEN_BACK(PseudoShading, 8, 2160)
QZ_KEPT_OR_GIVEN_BACK(NoiseCut, 16, 2160)

}  // namespace
}  // namespace qz::bench
