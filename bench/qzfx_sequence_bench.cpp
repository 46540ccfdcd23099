// qzfx rendering a shot: 48 frames of 1920x1080 8-bit PNG through Keying, one
// frame at a time and two at once. Counters: frames per second, and the share
// of the frames' time spent reading (PNG decode and conversion), rendering and
// writing (conversion and PNG encode), summed over the threads. The same with
// the quick PNG compression, and the peer: oiiotool copying the 48 frames.
#if QZ_HAVE_QZFX

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "bench/qzfx_bench_files.h"
#include "cli/render/frame_render.h"
#include "cli/image/image_file.h"
#include "cli/image/picture.h"
#include "samples/artwork.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFrames = 48;

// The frames are made once per run, in a folder removed when the program ends.
class Shot {
 public:
  Shot() {
    const fs::path first = folder_.path("in.0001.png");
    qz::cli::writePicture(qz::cli::fromRender(qz::samples::artwork(1920, 1080), qz::cli::FileDepth::U8), first);
    for (int f = 2; f <= kFrames; ++f) {
      const std::string n = std::to_string(f);
      fs::copy_file(first, folder_.path("in." + std::string(4 - n.size(), '0') + n + ".png"));
    }
  }
  std::string path(const char* name) const { return folder_.path(name).string(); }

 private:
  qz::bench::ScratchFolder folder_{"qzfx-bench-"};
};

const Shot& theShot() {
  static const Shot shot;
  return shot;
}

void sequence(benchmark::State& state, bool fastPng) {
  const Shot& shot = theShot();
  qz::bench::pluginsFromTheBuild();
  qz::cli::RenderArgs args;
  // The sky and the ribbon keyed out, as on the sample page.
  args.chain = {qz::cli::effectLink("Keying", {"2=on", "3=#87ceeb", "4=5", "7=on"})};
  args.input = shot.path("in.####.png");
  args.output = shot.path("out.####.png");
  args.jobs = static_cast<int>(state.range(0));
  args.fastPng = fastPng;
  const std::atomic<bool> never{false};
  qz::cli::FrameTimes times;
  int frames = 0;
  for (auto _ : state) {
    qz::cli::Progress quiet(qz::cli::ProgressStyle::Quiet, std::cout, std::cerr);
    const auto outcome = qz::cli::renderFiles(args, quiet, never);
    frames += outcome.written;
    times.read += outcome.times.read, times.render += outcome.times.render, times.write += outcome.times.write;
  }
  const double total = times.read + times.render + times.write;
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["read%"] = total > 0 ? 100 * times.read / total : 0;
  state.counters["render%"] = total > 0 ? 100 * times.render / total : 0;
  state.counters["write%"] = total > 0 ? 100 * times.write / total : 0;
}

// One row with the default PNG compression and one with the quick one
// (--fast-png), each with one job and two.
const bool kSequenceRows = [] {
  for (const auto& [name, fastPng] : {std::pair{"Qzfx/Keying/8bit/1080p/48frames", false},
                                      std::pair{"Qzfx/Keying/8bit/1080p/48frames/fastpng", true}})
    benchmark::RegisterBenchmark(name, [fastPng](benchmark::State& state) { sequence(state, fastPng); })
        ->ArgName("jobs")
        ->Arg(1)
        ->Arg(2)
        ->Iterations(2)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
  return true;
}();

#ifndef _WIN32
// The peer: oiiotool copying the same 48 frames, PNG to PNG, on two threads.
// Skipped where the program is not installed (Debian: openimageio-tools).
void OiiotoolSequence(benchmark::State& state) {
  const Shot& shot = theShot();
  if (std::system("oiiotool --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("oiiotool is not installed");
    return;
  }
  const std::string command = "oiiotool --threads 2 --frames 1-" + std::to_string(kFrames) + " '" +
                              shot.path("in.#.png") + "' -o '" + shot.path("peer.#.png") + "' >/dev/null 2>&1";
  int frames = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("oiiotool failed");
      return;
    }
    frames += kFrames;
  }
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

BENCHMARK(OiiotoolSequence)
    ->Name("peer/oiiotool/copy/8bit/1080p/48frames")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
#endif

}  // namespace

#endif
