// The host's fast blur, the two OpenCV blurs it is measured against, and the
// three effects built on it.
#include <cstring>
#include <thread>

#include "bench/bench_support.h"
#include "bench/sample_frames.h"
#include "host/blur/fast_blur.h"

#if QZ_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace qz::bench {
namespace {

// Blurs a copy of the frame in place; restoring the frame is not timed.
void fastBlur(benchmark::State& state, int bits, double radius, PF_Quality quality) {
  const host::Image frame = convertDepth(flatFrame(), depthOfBits(bits));
  host::Image image = frame;
  for (auto _ : state) {
    host::fastBlur(image.pixels(), radius, quality, 0);
    benchmark::DoNotOptimize(image.rowData(0));
    state.PauseTiming();
    image = frame;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(frame.width()) * frame.height());
}

#define QZ_FAST_BLUR(bits, r, q, label)                                                     \
  BENCHMARK_CAPTURE(fastBlur, b##bits##_r##r##_##label, bits, r, q)                        \
      ->Name("FastBlur/" #bits "bit/1080p/r" #r "/" #label)                                 \
      ->Unit(benchmark::kMillisecond)                                                       \
      ->UseRealTime();

QZ_FAST_BLUR(8, 30, PF_Quality_LO, lo)
QZ_FAST_BLUR(8, 30, PF_Quality_HI, hi)
QZ_FAST_BLUR(8, 3, PF_Quality_HI, hi)
QZ_FAST_BLUR(16, 30, PF_Quality_LO, lo)
QZ_FAST_BLUR(16, 30, PF_Quality_HI, hi)
QZ_FAST_BLUR(16, 3, PF_Quality_HI, hi)
QZ_FAST_BLUR(32, 30, PF_Quality_LO, lo)
QZ_FAST_BLUR(32, 30, PF_Quality_HI, hi)
QZ_FAST_BLUR(32, 3, PF_Quality_HI, hi)

// The effects on the sample artwork.
void customMask(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("CustomMask");
  effect->setSlider(2, 10);
  renderLoop(state, *effect, convertDepth(sampleArtwork(lines), depthOfBits(bits)));
}
void blurEffect(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Blur");
  effect->setSlider(1, 30);
  effect->setPopup(2, 2);
  renderLoop(state, *effect, convertDepth(sampleArtwork(lines), depthOfBits(bits)));
}
void diffusion(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Diffusion");
  renderLoop(state, *effect, convertDepth(sampleArtwork(lines), depthOfBits(bits)));
}

QZ_DEPTHS_AND_SIZES(customMask, "CustomMask", ->UseRealTime())
QZ_DEPTHS_AND_SIZES(blurEffect, "Blur", ->UseRealTime())
QZ_DEPTHS_AND_SIZES(diffusion, "Diffusion", ->UseRealTime())

#if QZ_HAVE_OPENCV
cv::Mat frameMat(const host::Image& frame) {
  cv::Mat m(frame.height(), frame.width(), CV_8UC4);
  for (int y = 0; y < frame.height(); ++y)
    std::memcpy(m.ptr(y), frame.rowData(y), std::size_t(frame.width()) * 4);
  return m;
}

// A 61 x 61 box (radius 30) over the 4-channel frame. OpenCV runs it on one
// thread, so the frame is cut into two row strips, one per thread; each strip
// still reads the rows around it from the whole frame.
void boxPeer(benchmark::State& state) {
  const cv::Mat src = frameMat(flatFrame());
  cv::Mat dst(src.size(), src.type());
  const int half = src.rows / 2;
  for (auto _ : state) {
    std::thread other([&] {
      cv::Mat out = dst.rowRange(half, src.rows);
      cv::blur(src.rowRange(half, src.rows), out, cv::Size(61, 61));
    });
    cv::Mat out = dst.rowRange(0, half);
    cv::blur(src.rowRange(0, half), out, cv::Size(61, 61));
    other.join();
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(src.total()));
}

void gaussianPeer(benchmark::State& state) {
  const cv::Mat src = frameMat(flatFrame());
  cv::Mat dst(src.size(), src.type());
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(0, 0), 10);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(src.total()));
}

BENCHMARK(boxPeer)->Name("peer/boxblur/8bit/1080p/r30")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gaussianPeer)->Name("peer/gaussian/8bit/1080p/r30")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace qz::bench
