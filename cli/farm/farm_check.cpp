/*
 * Finds the output frames a job left unwritten, groups them by the task responsible and sums them
 * up in one line. The task numbers come from cutting the frame list with chunksOf again, so
 * args.frames and args.chunk must be those the job was made with.
 */
#include "cli/farm/farm_check.h"

#include <filesystem>

#include "cli/args/frame_pattern.h"
#include "cli/farm/frame_chunks.h"
#include "cli/farm/slurm_script.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

FarmReport checkFarmJob(const FarmCheckArgs& args) {
  const FramePattern pattern = parseFramePattern(args.output);
  const std::vector<int> frames = parseFrameList(args.frames);
  const auto chunks = chunksOf(frames, args.chunk);
  int missing = 0, failedTasks = 0;
  std::string tasks;
  for (std::size_t task = 0; task < chunks.size(); ++task) {
    std::vector<int> absent;
    for (const int f : chunks[task]) {
      std::error_code ec;
      // The error_code overload doesn't throw; a path that can't be examined counts as missing.
      if (!fs::exists(pathFromUtf8(pattern.path(f)), ec)) absent.push_back(f);
    }
    if (absent.empty()) continue;
    missing += static_cast<int>(absent.size());
    // The line names the first three tasks and counts the rest: five failed tasks give three names
    // "and 2 more tasks".
    if (++failedTasks <= 3)
      tasks += std::string(failedTasks == 1 ? "" : ", ") + "task " + std::to_string(task) + " (frames " +
               frameListText(absent) + ", see " + taskLogName(args.job, static_cast<int>(task)) + ")";
  }
  const std::string head = "qzfx farm: job " + args.job + ": ";
  const std::string total = std::to_string(frames.size());
  if (missing == 0) return {true, head + "all " + total + " frames of " + args.output + " written"};
  if (failedTasks > 3) tasks += " and " + std::to_string(failedTasks - 3) + " more tasks";
  return {false, head + std::to_string(missing) + " of " + total + " frames of " + args.output + " missing: " + tasks +
                     "; the same qzfx farm command again renders only those"};
}

}  // namespace qz::cli
