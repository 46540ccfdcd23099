// PseudoShading and Gradation on the sample artwork, and Gradation's
// segmentation on a frame of 400 separate regions: each region is blurred on
// its own, and compared with Gradation/8bit/1080p, or with the same frame
// unsegmented, in the same run this shows whether that costs by the region or
// by the pixel.
#include "bench/bench_support.h"
#include "bench/sample_frames.h"

namespace qz::bench {
namespace {

void pseudoShading(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("PseudoShading");
  renderLoop(state, *effect, convertDepth(sampleArtwork(lines), depthOfBits(bits)));
}

void gradation(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Gradation");
  renderLoop(state, *effect, convertDepth(sampleArtwork(lines), depthOfBits(bits)));
}

// 20 x 20 cells, each holding one red-and-blue area inside a grey gutter.
constexpr PF_Pixel8 kRed{255, 220, 30, 40}, kBlue{255, 20, 60, 210}, kGutter{255, 128, 128, 128};

host::Image regionFrame(int lines) {
  const int width = widthOf(lines), height = lines;
  host::Image image(width, height, host::PixelDepth::U8);
  const int cellW = width / 20, cellH = height / 20, gutter = 3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int cx = x % cellW, cy = y % cellH;
      const bool inside = cx >= gutter && cx < cellW - gutter && cy >= gutter && cy < cellH - gutter;
      image.at<PF_Pixel8>(x, y) = !inside ? kGutter : cx < cellW / 2 ? kRed : kBlue;
    }
  return image;
}

void gradationRegions(benchmark::State& state, int lines, bool segmented) {
  auto effect = openEffect("Gradation");
  effect->setColor(2, kRed);  // target 0
  effect->setColor(6, kBlue);  // target 1
  effect->setCheckbox(68, segmented);  // blur channel 0
  renderLoop(state, *effect, regionFrame(lines));
}

QZ_DEPTHS_AND_SIZES(pseudoShading, "PseudoShading")
QZ_DEPTHS_AND_SIZES(gradation, "Gradation")
BENCHMARK_CAPTURE(gradationRegions, segmented1080, 1080, true)->Name("Gradation/8bit/1080p/segmented")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gradationRegions, segmented2160, 2160, true)->Name("Gradation/8bit/2160p/segmented")->Unit(benchmark::kMillisecond);
// The same frame and targets blurred as one: what the areas cost beyond it.
BENCHMARK_CAPTURE(gradationRegions, unsegmented1080, 1080, false)->Name("Gradation/8bit/1080p/unsegmented")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gradationRegions, unsegmented2160, 2160, false)->Name("Gradation/8bit/2160p/unsegmented")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz::bench
