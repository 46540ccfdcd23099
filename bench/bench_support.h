// Rendering an effect through the host's smart path, for the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "host/host.h"

namespace qz::bench {

constexpr int kWidth = 1920, kHeight = 1080;
// The scaling rows (`.../2160p`): costs that grow faster than the pixel count show there.
constexpr int kWidth2160 = 3840, kHeight2160 = 2160;

// A set-up instance of the built plug-in QZ_<name>, with the call log's
// per-call records off (counting only).
std::unique_ptr<host::EffectInstance> openEffect(const std::string& name);

// The image converted to another depth (8-bit source; 16-bit by the host's
// 8-to-16 rule, float as v / 255).
host::Image convertDepth(const host::Image& image8, host::PixelDepth depth);

// A varied 8-bit test frame of flat colours with noise-free edges.
host::Image flatFrame(int width = kWidth, int height = kHeight);

// Times smart renders of `input` through the effect; items are pixels.
void renderLoop(benchmark::State& state, host::EffectInstance& effect, const host::Image& input);

host::PixelDepth depthOfBits(int bits);

}  // namespace qz::bench
