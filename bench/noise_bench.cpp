// NoiseCut and BandingReducer at their defaults on a frame of noise over a
// gentle gradient, and the bilateral filter of OpenCV as a peer for NoiseCut.
#include <cstdint>

#include "bench/bench_support.h"

#if defined(QZ_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace qz::bench {
namespace {

// Each channel a slow ramp (a few dozen levels over the frame) plus noise of
// up to ±6 levels from a fixed generator, so every run sees the same pixels.
const host::Image& noiseFrame() {
  static const host::Image frame = [] {
    host::Image image(kWidth, kHeight, host::PixelDepth::U8);
    std::uint32_t state = 2463534242u;
    auto noise = [&] {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      return static_cast<int>(state % 13) - 6;
    };
    auto level = [](int v) { return static_cast<A_u_char>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int r = 90 + 40 * x / kWidth, g = 120 + 30 * y / kHeight, b = 150 - 25 * (x + y) / (kWidth + kHeight);
        image.at<PF_Pixel8>(x, y) = {255, level(r + noise()), level(g + noise()), level(b + noise())};
      }
    return image;
  }();
  return frame;
}

void atDefaults(benchmark::State& state, const char* effectName, int bits) {
  auto effect = openEffect(effectName);
  renderLoop(state, *effect, convertDepth(noiseFrame(), depthOfBits(bits)));
}

BENCHMARK_CAPTURE(atDefaults, nc8, "NoiseCut", 8)->Name("NoiseCut/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc16, "NoiseCut", 16)->Name("NoiseCut/16bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc32, "NoiseCut", 32)->Name("NoiseCut/32bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br8, "BandingReducer", 8)->Name("BandingReducer/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br16, "BandingReducer", 16)
    ->Name("BandingReducer/16bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br32, "BandingReducer", 32)
    ->Name("BandingReducer/32bit/1080p")
    ->Unit(benchmark::kMillisecond);

#if defined(QZ_HAVE_OPENCV)
// The peer: each colour plane filtered on its own with a 5-pixel disc
// (sigmaColor 2 % of the range, sigmaSpace 5) on two threads.
void peerBilateral(benchmark::State& state) {
  const host::Image& frame = noiseFrame();
  cv::Mat planes[3], filtered[3];
  for (int c = 0; c < 3; ++c) planes[c].create(frame.height(), frame.width(), CV_8UC1);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const PF_Pixel8 p = frame.at<PF_Pixel8>(x, y);
      planes[0].at<std::uint8_t>(y, x) = p.red;
      planes[1].at<std::uint8_t>(y, x) = p.green;
      planes[2].at<std::uint8_t>(y, x) = p.blue;
    }
  const int threads = cv::getNumThreads();
  cv::setNumThreads(2);
  for (auto _ : state) {
    for (int c = 0; c < 3; ++c) cv::bilateralFilter(planes[c], filtered[c], 5, 0.02 * 255, 5);
    benchmark::DoNotOptimize(filtered[2].data);
  }
  cv::setNumThreads(threads);
  state.SetItemsProcessed(state.iterations() * int64_t(frame.width()) * frame.height());
}
BENCHMARK(peerBilateral)->Name("peer/bilateral/8bit/1080p")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace qz::bench
