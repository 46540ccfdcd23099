// `qzfx farm slurm`: a frame sequence rendered as a Slurm array job. qzfx
// plans the render as qzfx render would, writes the plan into the job
// scripts and hands them to sbatch; Slurm does the queueing, the placing and
// the retries.
#pragma once

#include <ostream>
#include <string>

#include "cli/args/command_line.h"
#include "cli/farm/slurm_script.h"

namespace qz::cli {

// The job for `args`, after every check a render makes before rendering
// (planRender: effects, settings, presets, every input frame, the output
// folder), so that a mistake fails here and not in every task. The tasks get
// the chain as planned, as a preset embedded in the script, and the render
// options the option table says they take as given. `qzfx` is the program
// the tasks run; `folder` is where relative names start. Throws CliError.
SlurmJob planSlurmJob(const FarmArgs& args, const std::string& qzfx, const std::string& folder);

// Submits the job and its check (or prints them, --dry-run). The result is
// the exit code: with --wait the check's. Throws CliError.
int farmSlurm(const FarmArgs& args, std::ostream& out, std::ostream& err);

}  // namespace qz::cli
