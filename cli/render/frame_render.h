// Rendering the frames of a job through a chain, several frames at once:
// reading, converting, rendering and writing run in parallel (the renders of an
// effect whose plug-in does not declare threaded rendering one at a time).
// Every output file appears whole or not at all.
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "cli/effects/effect_chain.h"
#include "cli/render/frame_files.h"
#include "cli/image/png_file.h"
#include "cli/render/progress.h"

namespace qz::cli {

struct FrameJob {
  std::vector<FrameFiles> frames;
  std::optional<int> depth;  // 8, 16 or 32; each input file's own when absent
  bool legacy = false;
  int jobs = 1;              // frames in flight at once
  bool keepGoing = false;    // a failed frame is reported and skipped
  bool sequence = false;     // messages name the frame; progress is reported
  int skipped = 0;           // frames left out of `frames` as their files exist; progress counts them
  PngWriting png = PngWriting::Small;
};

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

// Without keepGoing the first failed frame (in frame order) ends the run as a
// CliError naming it; frames already in flight finish. When `stop` is raised
// no new frame starts and frames in flight are dropped before they replace
// their output.
FrameOutcome renderFrames(const EffectChain& chain, const FrameJob& job, Progress& progress,
                          const std::atomic<bool>& stop);

}  // namespace qz::cli
