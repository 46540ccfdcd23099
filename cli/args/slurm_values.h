// The values farm hands to Slurm (--partition, --time, --mem), in the forms
// sbatch takes them, so that a mistake is refused here rather than by every
// task or, worse, read by sbatch as something else.
#pragma once

#include <string_view>

namespace qz::cli {

// Whether a value can stand in an "#SBATCH --name=value" line, which sbatch
// splits at white space: printable, no white space, not empty.
bool isSbatchValue(std::string_view value);

// sbatch's time limits: "minutes", "minutes:seconds", "hours:minutes:seconds",
// "days-hours", "days-hours:minutes", "days-hours:minutes:seconds", each field
// digits; or no limit, "INFINITE" or "UNLIMITED" in any case.
bool isSlurmTime(std::string_view value);

// sbatch's memory sizes: a number of megabytes, or a number followed by one
// of K, M, G, T (either case).
bool isSlurmMemory(std::string_view value);

}  // namespace qz::cli
