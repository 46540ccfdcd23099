// PseudoShading and Gradation on the sample artwork, and Gradation's
// segmentation on a frame of 400 separate regions: each region is blurred on
// its own, and compared with Gradation/8bit/1080p in the same run this shows
// whether that costs by the region or by the pixel.
#include "bench/bench_support.h"
#include "samples/artwork.h"

namespace qz::bench {
namespace {

const host::Image& artwork() {
  static const host::Image frame = samples::artwork(kWidth, kHeight);
  return frame;
}

void pseudoShading(benchmark::State& state, int bits) {
  auto effect = openEffect("PseudoShading");
  renderLoop(state, *effect, convertDepth(artwork(), depthOfBits(bits)));
}

void gradation(benchmark::State& state, int bits) {
  auto effect = openEffect("Gradation");
  renderLoop(state, *effect, convertDepth(artwork(), depthOfBits(bits)));
}

// 20 x 20 cells, each holding one red-and-blue area inside a grey gutter.
constexpr PF_Pixel8 kRed{255, 220, 30, 40}, kBlue{255, 20, 60, 210}, kGutter{255, 128, 128, 128};

host::Image regionFrame() {
  host::Image image(kWidth, kHeight, host::PixelDepth::U8);
  constexpr int cellW = kWidth / 20, cellH = kHeight / 20, gutter = 3;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int cx = x % cellW, cy = y % cellH;
      const bool inside = cx >= gutter && cx < cellW - gutter && cy >= gutter && cy < cellH - gutter;
      image.at<PF_Pixel8>(x, y) = !inside ? kGutter : cx < cellW / 2 ? kRed : kBlue;
    }
  return image;
}

void gradationSegmented(benchmark::State& state) {
  auto effect = openEffect("Gradation");
  effect->setColor(2, kRed);  // target 0
  effect->setColor(6, kBlue);  // target 1
  effect->setCheckbox(68, true);  // blur channel 0
  renderLoop(state, *effect, regionFrame());
}

BENCHMARK_CAPTURE(pseudoShading, 8bit, 8)->Name("PseudoShading/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pseudoShading, 16bit, 16)->Name("PseudoShading/16bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pseudoShading, 32bit, 32)->Name("PseudoShading/32bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gradation, 8bit, 8)->Name("Gradation/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gradation, 16bit, 16)->Name("Gradation/16bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gradation, 32bit, 32)->Name("Gradation/32bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(gradationSegmented)->Name("Gradation/8bit/1080p/segmented")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz::bench
