// Slurm's sbatch, the one program farm hands its jobs to, and what its
// refusals mean to someone who only wanted frames rendered.
#pragma once

#include <string>
#include <vector>

#include "cli/farm/run_program.h"

namespace qz::cli {

// Runs `sbatch --parsable ARGS` with `script` as its standard input. Throws
// CliError when there is no sbatch.
ProgramResult sbatch(std::vector<std::string> args, const std::string& script);

// The job id sbatch --parsable printed ("ID" or "ID;CLUSTER"); empty when none.
std::string jobIdOf(const std::string& out);

// Why sbatch did not take a job, as one line: its first line of complaint,
// and where it is one whose cause is known (no cluster found from this
// machine, a controller that does not answer), what to do about it.
std::string refusalOf(const ProgramResult& result);

}  // namespace qz::cli
