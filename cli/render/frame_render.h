// Rendering the frames of a plan through its chain, several frames at once:
// reading, converting, rendering and writing run in parallel (the renders of an
// effect whose plug-in does not declare threaded rendering one at a time).
// Every output file appears whole or not at all.
#pragma once

#include <atomic>

#include "cli/render/plan.h"
#include "cli/render/progress.h"

namespace qz::cli {

// Seconds summed over the frames (over all threads): reading and decoding a
// file into a render image; the effects; converting and writing the file.
struct FrameTimes {
  double read = 0, render = 0, write = 0;
};

struct FrameOutcome {
  int written = 0, failed = 0, skipped = 0;
  bool interrupted = false;
  FrameTimes times;
  int rendersAtOnce = 0;  // the most renders of one effect under way at once
};

// The plan's frames through its chain, `plan.jobs` at once. Without
// keepGoing the first failed frame (in frame order) ends the run as a
// CliError naming it; frames already in flight finish. When `stop` is raised
// no new frame starts and frames in flight are dropped before they replace
// their output.
FrameOutcome render(const RenderPlan& plan, Progress& progress, const std::atomic<bool>& stop);

// Files or frame sequences through a chain: planned (which throws CliError
// before any file is written), then rendered.
FrameOutcome renderFiles(const RenderArgs& args, Progress& progress, const std::atomic<bool>& stop);

// One file through one effect, quietly.
void render(const RenderRequest& request);

}  // namespace qz::cli
