// Multi-frame rendering: two different frames through one instance of each
// effect per iteration, one after the other on one thread (renders:1) and at
// once on two threads (renders:2), as a compositing host renders a shot on two
// render threads. renders:1 / renders:2 is what rendering two frames at once
// gains; on two processors about 2 for an effect whose render runs on one
// thread, about 1 for one that spreads each render over the processors itself.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "bench/bench_support.h"
#include "bench/sample_frames.h"
#include "samples/artwork.h"

namespace qz::bench {
namespace {

// The second frame: the artwork mirrored, the same kind of picture with other pixels.
host::Image mirrored(const host::Image& image) {
  host::Image out(image.width(), image.height(), image.depth());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.at<PF_Pixel8>(x, y) = image.at<PF_Pixel8>(image.width() - 1 - x, y);
  return out;
}

const host::Image& frame(int which) {
  static const host::Image first = sampleArtwork(1080);
  static const host::Image second = mirrored(first);
  return which == 0 ? first : second;
}

// Settings that make each effect do its work on the artwork.
void keyColours(host::EffectInstance& e, int firstCheckbox, int stride) {
  const PF_Pixel8 fills[] = {samples::kKey, samples::kSky, samples::kSkin, samples::kClothes};
  for (int s = 0; s < 4; ++s) {
    e.setCheckbox(firstCheckbox + stride * s, true);
    e.setColor(firstCheckbox + 1 + stride * s, fills[s]);
  }
}

struct Setup {
  const char* effect;
  std::function<void(host::EffectInstance&)> settings;
};
const Setup kSetups[] = {
    {"Scroll", [](host::EffectInstance& e) { e.setSlider(1, 7), e.setSlider(2, 3), e.setCheckbox(3, true); }},
    {"Smoothing", [](host::EffectInstance&) {}},
    {"Diffusion", [](host::EffectInstance&) {}},
    {"Gradation", [](host::EffectInstance&) {}},
    {"PseudoShading", [](host::EffectInstance&) {}},
    {"ColorChange", [](host::EffectInstance& e) { e.setSlider(1, 10), keyColours(e, 4, 5); }},
    {"Keying", [](host::EffectInstance& e) { keyColours(e, 2, 5); }},
    {"NoiseCut", [](host::EffectInstance&) {}},
    {"ExpandRegion", [](host::EffectInstance& e) { e.setColor(1, samples::kLine), e.setSlider(2, 20); }},
    {"BandingReducer", [](host::EffectInstance& e) { e.setSlider(2, 4); }},
    {"CustomMask", [](host::EffectInstance& e) { e.setSlider(2, 10); }},
    {"Blur", [](host::EffectInstance& e) { e.setSlider(1, 30), e.setPopup(2, 2); }},
};

// A second render thread, kept for the whole row, that renders when asked:
// renders:2 then times the renders, not a thread's start.
class RenderThread {
 public:
  RenderThread() : thread_([this] { serve(); }) {}
  ~RenderThread() {
    {
      const std::lock_guard hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void start(std::function<void()> job) {
    {
      const std::lock_guard hold(lock_);
      job_ = std::move(job);
      ++asked_;
    }
    wake_.notify_all();
  }
  void wait() {
    std::unique_lock hold(lock_);
    wake_.wait(hold, [&] { return done_ == asked_; });
  }

 private:
  void serve() {
    std::unique_lock hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || done_ != asked_; });
      if (stop_) return;
      hold.unlock();
      job_();
      hold.lock();
      ++done_;
      wake_.notify_all();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::function<void()> job_;
  long asked_ = 0, done_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

void mfr(benchmark::State& state, const Setup& setup, int bits, int renders) {
  auto effect = openEffect(setup.effect);
  setup.settings(*effect);
  const host::Image input[2] = {convertDepth(frame(0), depthOfBits(bits)), convertDepth(frame(1), depthOfBits(bits))};
  host::Image output[2] = {host::Image(input[0].width(), input[0].height(), input[0].depth()),
                           host::Image(input[1].width(), input[1].height(), input[1].depth())};
  PF_Err errors[2] = {PF_Err_NONE, PF_Err_NONE};
  const auto render = [&](int i) { errors[i] = effect->smartRender(input[i], output[i]); };
  // Once each, untimed: the host's memory pool and the caches warm, as in a shot.
  render(0), render(1);
  RenderThread second;
  for (auto _ : state) {
    if (renders == 2) {
      second.start([&] { render(1); });
      render(0);
      second.wait();
    } else {
      render(0), render(1);
    }
    if (errors[0] != PF_Err_NONE || errors[1] != PF_Err_NONE) {
      state.SkipWithError("render failed");
      return;
    }
    benchmark::DoNotOptimize(output[0].rowData(0));
    benchmark::DoNotOptimize(output[1].rowData(0));
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t(input[0].width()) * input[0].height());
  state.counters["at_once"] = effect->mostRendersAtOnce();
}

const bool kRegistered = [] {
  for (const Setup& setup : kSetups)
    for (int bits : {8, 16, 32})
      for (int renders : {1, 2}) {
        const std::string name = std::string("Mfr/") + setup.effect + "/" + std::to_string(bits) + "bit/1080p/renders:" +
                                 std::to_string(renders);
        // CPU: of the whole process, so that the two rows compare the work done as well as the time.
        benchmark::RegisterBenchmark(name.c_str(), mfr, setup, bits, renders)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
      }
  return true;
}();

}  // namespace
}  // namespace qz::bench
