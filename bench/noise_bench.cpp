// NoiseCut and BandingReducer at their defaults on a frame of noise over a
// gentle gradient, at 1080p and 2160p, with OpenCV peers: the bilateral filter
// for NoiseCut and BandingReducer's smoothing, Sobel with a closing for its
// edge passes.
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
host::Image makeNoiseFrame(int width, int height) {
  host::Image image(width, height, host::PixelDepth::U8);
  std::uint32_t state = 2463534242u;
  auto noise = [&] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return static_cast<int>(state % 13) - 6;
  };
  auto level = [](int v) { return static_cast<A_u_char>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = 90 + 40 * x / width, g = 120 + 30 * y / height, b = 150 - 25 * (x + y) / (width + height);
      image.at<PF_Pixel8>(x, y) = {255, level(r + noise()), level(g + noise()), level(b + noise())};
    }
  return image;
}

const host::Image& noiseFrame(bool large = false) {
  static const host::Image frame = makeNoiseFrame(kWidth, kHeight);
  static const host::Image frame2160 = makeNoiseFrame(kWidth2160, kHeight2160);
  return large ? frame2160 : frame;
}

void atDefaults(benchmark::State& state, const char* effectName, int bits, bool large) {
  auto effect = openEffect(effectName);
  renderLoop(state, *effect, convertDepth(noiseFrame(large), depthOfBits(bits)));
}

BENCHMARK_CAPTURE(atDefaults, nc8_1080p, "NoiseCut", 8, false)
    ->Name("NoiseCut/8bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc8_2160p, "NoiseCut", 8, true)
    ->Name("NoiseCut/8bit/2160p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc16_1080p, "NoiseCut", 16, false)
    ->Name("NoiseCut/16bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc16_2160p, "NoiseCut", 16, true)
    ->Name("NoiseCut/16bit/2160p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc32_1080p, "NoiseCut", 32, false)
    ->Name("NoiseCut/32bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, nc32_2160p, "NoiseCut", 32, true)
    ->Name("NoiseCut/32bit/2160p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br8_1080p, "BandingReducer", 8, false)
    ->Name("BandingReducer/8bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br8_2160p, "BandingReducer", 8, true)
    ->Name("BandingReducer/8bit/2160p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br16_1080p, "BandingReducer", 16, false)
    ->Name("BandingReducer/16bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br16_2160p, "BandingReducer", 16, true)
    ->Name("BandingReducer/16bit/2160p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br32_1080p, "BandingReducer", 32, false)
    ->Name("BandingReducer/32bit/1080p")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(atDefaults, br32_2160p, "BandingReducer", 32, true)
    ->Name("BandingReducer/32bit/2160p")
    ->Unit(benchmark::kMillisecond);

// The widest protection growth: the closing's dilation then reaches 5 pixels.
void widestExpansion(benchmark::State& state, int bits) {
  auto effect = openEffect("BandingReducer");
  effect->setSlider(2, 4);  // expansion
  renderLoop(state, *effect, convertDepth(noiseFrame(), depthOfBits(bits)));
}
BENCHMARK_CAPTURE(widestExpansion, br8, 8)->Name("BandingReducer/8bit/1080p/expansion4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(widestExpansion, br32, 32)
    ->Name("BandingReducer/32bit/1080p/expansion4")
    ->Unit(benchmark::kMillisecond);

#if defined(QZ_HAVE_OPENCV)
// The frame's colour planes as OpenCV images.
void planesOf(const host::Image& frame, cv::Mat planes[3]) {
  for (int c = 0; c < 3; ++c) planes[c].create(frame.height(), frame.width(), CV_8UC1);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const PF_Pixel8 p = frame.at<PF_Pixel8>(x, y);
      planes[0].at<std::uint8_t>(y, x) = p.red;
      planes[1].at<std::uint8_t>(y, x) = p.green;
      planes[2].at<std::uint8_t>(y, x) = p.blue;
    }
}

// Runs `body` on two threads, as the host's pool does.
template <class Body>
void onTwoThreads(benchmark::State& state, const host::Image& frame, const Body& body) {
  const int threads = cv::getNumThreads();
  cv::setNumThreads(2);
  for (auto _ : state) body();
  cv::setNumThreads(threads);
  state.SetItemsProcessed(state.iterations() * int64_t(frame.width()) * frame.height());
}

// The peer of NoiseCut: each colour plane filtered on its own with a 5-pixel
// disc (sigmaColor 2 % of the range, sigmaSpace 5).
void peerBilateral(benchmark::State& state, bool large) {
  const host::Image& frame = noiseFrame(large);
  cv::Mat planes[3], filtered[3];
  planesOf(frame, planes);
  onTwoThreads(state, frame, [&] {
    for (int c = 0; c < 3; ++c) cv::bilateralFilter(planes[c], filtered[c], 5, 0.02 * 255, 5);
    benchmark::DoNotOptimize(filtered[2].data);
  });
}
BENCHMARK_CAPTURE(peerBilateral, p1080, false)->Name("peer/bilateral/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peerBilateral, p2160, true)->Name("peer/bilateral/8bit/2160p")->Unit(benchmark::kMillisecond);

// The peer of BandingReducer's edge passes: per plane |Sobel x| + |Sobel y|
// (saturated to 8 bits), then a closing with a 3 x 3 square.
void peerSobelClosing(benchmark::State& state, bool large) {
  const host::Image& frame = noiseFrame(large);
  cv::Mat planes[3], gx, gy, edges, closed[3];
  planesOf(frame, planes);
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
  onTwoThreads(state, frame, [&] {
    for (int c = 0; c < 3; ++c) {
      cv::Sobel(planes[c], gx, CV_16S, 1, 0);
      cv::Sobel(planes[c], gy, CV_16S, 0, 1);
      cv::convertScaleAbs(gx, gx), cv::convertScaleAbs(gy, gy);
      cv::add(gx, gy, edges);
      cv::morphologyEx(edges, closed[c], cv::MORPH_CLOSE, square);
    }
    benchmark::DoNotOptimize(closed[2].data);
  });
}
BENCHMARK_CAPTURE(peerSobelClosing, p1080, false)->Name("peer/sobel_closing/8bit/1080p")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peerSobelClosing, p2160, true)->Name("peer/sobel_closing/8bit/2160p")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace qz::bench
