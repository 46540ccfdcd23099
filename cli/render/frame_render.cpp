/*
 * Takes a render plan from files to files, with each worker handling one frame at a time. Workers
 * draw indices from a shared atomic counter, call renderFrame and add counts, failures and times
 * to one outcome under a mutex. Both the caller's stop flag and the internal halt flag keep
 * workers from taking further frames, but only stop holds back a frame already under way.
 */
#include "cli/render/frame_render.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <new>
#include <thread>

#include "cli/error.h"
#include "cli/image/atomic_output.h"
#include "cli/image/image_file.h"
#include "cli/image/picture.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the seconds since start and moves start to now, so successive calls time adjoining
// steps: from 10.0 s, calls at 10.4 and 11.0 give 0.4 and 0.6.
double since(Clock::time_point& start) {
  const auto now = Clock::now();
  const double s = std::chrono::duration<double>(now - start).count();
  start = now;
  return s;
}

// One frame from file to file; false when `stop` came before its file was replaced.
bool renderFrame(const RenderPlan& plan, const FrameFiles& f, const std::atomic<bool>& stop, FrameTimes& times) {
  auto clock = Clock::now();
  host::Image image;
  {
    // The inner scope frees the file's picture before rendering starts, which keeps peak memory
    // down.
    const Picture picture = readPicture(f.input);
    // Without --depth only the file tells its depth; the plan refused --legacy with --depth 32.
    const host::PixelDepth depth = plan.depth ? *plan.depth : renderDepthOf(picture.depth);
    if (plan.legacy && depth == host::PixelDepth::F32)
      throw CliError(f.input.string() + " holds floating-point samples and --legacy renders at 8 and 16 bits only; "
                     "add --depth 8 or --depth 16");
    image = toRender(picture, depth);
  }
  times.read += since(clock);
  image = plan.chain.render(std::move(image), plan.legacy);
  times.render += since(clock);
  if (stop) return false;

  // The file is written beside its target and replaces it only while no stop
  // has come, so an interrupted run leaves whole files only.
  AtomicOutput target(f.output);
  {
    const Picture picture = fromRender(image, outputDepthFor(f.output, image.depth()));
    image = host::Image();
    writePicture(picture, target, plan.png);
  }
  // Read once, so the commit and the returned value agree even if stop is set in between.
  const bool keep = !stop;
  if (keep) target.commit();
  times.write += since(clock);
  return keep;
}

}  // namespace

FrameOutcome render(const RenderPlan& plan, Progress& progress, const std::atomic<bool>& stop) {
  const std::size_t count = plan.frames.size();
  std::atomic<std::size_t> next{0};
  std::atomic<bool> halt{false};  // a frame failed and the run ends
  std::mutex mutex;               // guards what follows
  FrameOutcome outcome;
  outcome.skipped = plan.skipped;
  std::vector<std::pair<std::size_t, std::string>> failures;

  if (plan.sequence) progress.begin(static_cast<int>(count) + plan.skipped, plan.skipped);
  const auto work = [&] {
    FrameTimes times;
    while (!stop && !halt) {
      const std::size_t i = next++;
      if (i >= count) break;
      const FrameFiles& f = plan.frames[i];
      std::string failure;
      try {
        // False comes only from stop, so such a frame counts as neither written nor failed.
        if (!renderFrame(plan, f, stop, times)) break;
        if (plan.sequence) progress.written("frame " + std::to_string(f.frame) + ": " + utf8Of(f.output));
        const std::lock_guard lock(mutex);
        ++outcome.written;
        continue;
      } catch (const std::bad_alloc&) {
        failure = "out of memory";
      } catch (const std::exception& e) {
        failure = e.what();
      }
      if (plan.sequence) failure = f.label + ": " + failure;
      {
        const std::lock_guard lock(mutex);
        ++outcome.failed;
        failures.emplace_back(i, failure);
      }
      if (plan.keepGoing) progress.failed(failure);
      else halt = true;
    }
    // Summed over workers, so the total can exceed the time that passed: four workers rendering 2
    // s each at once add up to 8 s.
    const std::lock_guard lock(mutex);
    outcome.times.read += times.read, outcome.times.render += times.render, outcome.times.write += times.write;
  };

  // Jobs below 1 count as 1, and no more threads start than there are frames: 8 jobs for 3 frames
  // give 3. With one frame or none the calling thread does the work.
  const int threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(plan.jobs, 1)), count));
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    try {
      for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    } catch (...) {
      halt = true;  // no more threads to be had: the ones running finish their frames
      // Joined before the throw, because destroying a joinable std::thread ends the program and
      // the workers use this function's locals.
      for (auto& w : workers) w.join();
      throw CliError("cannot start " + std::to_string(threads) + " threads; try fewer --jobs");
    }
    for (auto& w : workers) w.join();
  }

  outcome.interrupted = stop.load();
  outcome.rendersAtOnce = plan.chain.mostRendersAtOnce();
  if (plan.sequence) progress.end(outcome.interrupted);
  // Frames under way when halt is set can still fail, so there may be several. Pairs compare by
  // index first: if index 5 fails before index 2, the message is still that of 2.
  if (!plan.keepGoing && !failures.empty()) throw CliError(std::min_element(failures.begin(), failures.end())->second);
  return outcome;
}

}  // namespace qz::cli

namespace qz::cli {

FrameOutcome renderFiles(const RenderArgs& args, Progress& progress, const std::atomic<bool>& stop) {
  return render(planRender(args), progress, stop);
}

void render(const RenderRequest& request) {
  Progress quiet(ProgressStyle::Quiet, std::cout, std::cerr);
  // Nothing sets this flag, so the run cannot be interrupted; its outcome is dropped.
  const std::atomic<bool> never{false};
  render(planRender(request), quiet, never);
}

}  // namespace qz::cli
