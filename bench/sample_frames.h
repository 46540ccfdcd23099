// The frames the effect benchmarks render, made once per size and generated at
// that size (not scaled up), so that the 2160p rows hold the same kind of
// picture with four times the pixels: a cost that grows faster than the pixel
// count shows as a higher time per pixel there.
#pragma once

#include "bench/bench_support.h"
#include "samples/artwork.h"

namespace qz::bench {

// The two frame sizes, by their height: 1080 or 2160.
constexpr int widthOf(int lines) { return lines == 2160 ? kWidth2160 : kWidth; }

inline const host::Image& sampleArtwork(int lines) {
  if (lines == 2160) {
    static const host::Image frame = samples::artwork(kWidth2160, kHeight2160);
    return frame;
  }
  static const host::Image frame = samples::artwork(kWidth, kHeight);
  return frame;
}

inline const host::Image& sampleFlat(int lines) {
  if (lines == 2160) {
    static const host::Image frame = flatFrame(kWidth2160, kHeight2160);
    return frame;
  }
  static const host::Image frame = flatFrame(kWidth, kHeight);
  return frame;
}

}  // namespace qz::bench

// Registers fn(state, bits, lines) as Label/<8|16|32>bit/<1080p|2160p>, the
// three depths at both sizes; further arguments are settings for every case
// (as ->UseRealTime()).
#define QZ_DEPTHS_AND_SIZES(fn, label, ...)                                                          \
  QZ_DEPTH_AND_SIZE(fn, label, 8, 1080, __VA_ARGS__)                                                 \
  QZ_DEPTH_AND_SIZE(fn, label, 16, 1080, __VA_ARGS__)                                                \
  QZ_DEPTH_AND_SIZE(fn, label, 32, 1080, __VA_ARGS__)                                                \
  QZ_DEPTH_AND_SIZE(fn, label, 8, 2160, __VA_ARGS__)                                                 \
  QZ_DEPTH_AND_SIZE(fn, label, 16, 2160, __VA_ARGS__)                                                \
  QZ_DEPTH_AND_SIZE(fn, label, 32, 2160, __VA_ARGS__)
#define QZ_DEPTH_AND_SIZE(fn, label, bits, lines, ...)                                                 \
  BENCHMARK_CAPTURE(fn, b##bits##_##lines, bits, lines)                                                \
      ->Name(label "/" #bits "bit/" #lines "p")                                                        \
      ->Unit(benchmark::kMillisecond) __VA_ARGS__;
