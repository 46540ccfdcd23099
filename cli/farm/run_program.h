// Running another program (Slurm's sbatch) without a shell in between: the
// arguments go to it as they are, text is fed to its input, and what it
// prints comes back once it has ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qz::cli {

struct ProgramResult {
  int status = 0;  // its exit code; 128 + the signal that ended it
  std::string out, err;
};

// Runs argv[0], found on PATH, with `input` as its standard input. Empty when
// there is no such program; throws CliError when it cannot be started for
// another reason (and on Windows, where qzfx starts no programs).
std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, const std::string& input);

}  // namespace qz::cli
