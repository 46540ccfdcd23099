// `qzfx farm`: a frame sequence rendered as a Slurm array job. qzfx only
// writes the job scripts and hands them to sbatch; Slurm does the queueing,
// the placing and the retries.
#pragma once

#include <ostream>
#include <string>

#include "cli/args/farm_args.h"
#include "cli/farm/slurm_script.h"

namespace qz::cli {

// The job for `args`, after every check a render makes before rendering
// (effects, settings, presets, frames on disk), so that a mistake fails here
// and not in every task. `qzfx` is the program the tasks run; `folder` is
// where relative names start. Throws CliError.
SlurmJob planSlurmJob(const FarmArgs& args, const std::string& qzfx, const std::string& folder);

// Submits the job and its check (or prints them, --dry-run). The result is
// the exit code: with --wait the check's. Throws CliError.
int farmSlurm(const FarmArgs& args, std::ostream& out, std::ostream& err);

// The closing task's report: one line, and whether every frame is there.
struct FarmReport {
  bool complete = false;
  std::string line;
};
FarmReport checkFarmJob(const FarmCheckArgs& args);

}  // namespace qz::cli
