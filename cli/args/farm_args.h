// The arguments of `qzfx farm`, read without touching the disk or Slurm.
//
//   qzfx farm slurm RENDER-ARGUMENTS --chunk N [--partition NAME] [--time LIMIT]
//                   [--mem SIZE] [--dry-run] [--wait]
//   qzfx farm check --job ID --frames LIST --chunk N -- OUTPUT
//
// RENDER-ARGUMENTS are those of a sequence render (qzfx render); --jobs N
// there asks Slurm for N processors per task. `check` is what the job's
// closing task runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/args/render_args.h"

namespace qz::cli {

struct FarmArgs {
  RenderArgs render;
  int chunk = 0;  // frames per task
  std::optional<std::string> partition, time, mem;
  bool dryRun = false, wait = false, help = false;
};

struct FarmCheckArgs {
  std::string job, frames, output;
  int chunk = 0;
};

// Throw CliError naming the argument at fault.
FarmArgs parseFarmArgs(const std::vector<std::string>& args);
FarmCheckArgs parseFarmCheckArgs(const std::vector<std::string>& args);

extern const char* const kFarmUsage;

}  // namespace qz::cli
