// The values farm hands to Slurm (--partition, --time, --mem), in the forms
// sbatch takes them.
#pragma once

#include <string_view>

namespace qz::cli {

// Whether a value can stand in an "#SBATCH --name=value" line, which sbatch
// splits at white space: printable, no white space, not empty.
bool isSbatchValue(std::string_view value);

}  // namespace qz::cli
