// The closing task of a farm job (qzfx farm check): which frames the job was
// to write are missing, by the task that was to write them.
#pragma once

#include <string>

#include "cli/args/command_line.h"

namespace qz::cli {

// The report: one line, and whether every frame is there.
struct FarmReport {
  bool complete = false;
  std::string line;
};

// Throws CliError for a bad frame list or pattern.
FarmReport checkFarmJob(const FarmCheckArgs& args);

}  // namespace qz::cli
