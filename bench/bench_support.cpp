#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "frame/colour.h"
#include "host/check/checks.h"

namespace qz::bench {

std::unique_ptr<host::EffectInstance> openEffect(const std::string& name) {
  auto plugin = host::Plugin::load(std::filesystem::path(QZ_PLUGIN_DIR) / ("QZ_" + name + host::pluginExtension()));
  auto effect = std::make_unique<host::EffectInstance>(plugin);
  effect->setUp();
  return effect;
}

host::PixelDepth depthOfBits(int bits) {
  return bits == 8 ? host::PixelDepth::U8 : bits == 16 ? host::PixelDepth::U16 : host::PixelDepth::F32;
}

host::Image convertDepth(const host::Image& image8, host::PixelDepth depth) {
  host::Image out(image8.width(), image8.height(), depth);
  for (int y = 0; y < image8.height(); ++y)
    for (int x = 0; x < image8.width(); ++x) {
      const PF_Pixel8 p = image8.at<PF_Pixel8>(x, y);
      switch (depth) {
        case host::PixelDepth::U8: out.at<PF_Pixel8>(x, y) = p; break;
        case host::PixelDepth::U16: out.at<PF_Pixel16>(x, y) = convert8To16(p); break;
        case host::PixelDepth::F32:
          out.at<PF_PixelFloat>(x, y) = {p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
          break;
      }
    }
  return out;
}

host::Image flatFrame(int width, int height) {
  host::Image image(width, height, host::PixelDepth::U8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int cell = (x / 97 + y / 61) % 5;
      const PF_Pixel8 colours[5] = {{255, 240, 200, 180}, {255, 30, 30, 30}, {255, 90, 140, 220},
                                    {0, 0, 0, 0}, {255, 250, 250, 250}};
      image.at<PF_Pixel8>(x, y) = colours[cell];
    }
  return image;
}

void renderLoop(benchmark::State& state, host::EffectInstance& effect, const host::Image& input) {
  host::Image output(input.width(), input.height(), input.depth());
  // One render first, untimed: a compositor renders frame after frame, so the
  // host's memory pool and the caches are warm. Rows slow enough to run once
  // would otherwise time the system mapping fresh pages.
  if (effect.smartRender(input, output) != PF_Err_NONE) {
    state.SkipWithError("render failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (effect.smartRender(input, output) != PF_Err_NONE) {
      state.SkipWithError("render failed");
      return;
    }
    benchmark::DoNotOptimize(output.rowData(0));
  }
  const double perRender = std::chrono::duration<double>(Clock::now() - start).count() /
                           double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetItemsProcessed(state.iterations() * int64_t(input.width()) * input.height());
  // In the compositing host the blur, sampling, copies and scratch worlds are the
  // host's: a few more renders with the host's services timed tell how much of a
  // render is the effect's own work, which is what compositors wait for.
  // The checks keep the times, and are taken off again: the timed renders
  // above ran as a program runs them, watched by nothing.
  constexpr int kTimedRenders = 2;
  host::CallLog& log = host::attachChecks(effect).log();
  log.setTimed(true);
  const auto timedStart = Clock::now();
  for (int i = 0; i < kTimedRenders; ++i) effect.smartRender(input, output);
  const double timed = std::chrono::duration<double>(Clock::now() - timedStart).count();
  const double host = std::chrono::duration<double>(log.hostTime()).count();
  effect.setWatch(nullptr);
  const double share = timed > 0 ? std::clamp(host / timed, 0.0, 1.0) : 0.0;
  state.counters["host_share"] = share;
  state.counters["own_ms"] = perRender * (1 - share) * 1e3;
}

}  // namespace qz::bench
