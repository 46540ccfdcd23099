// Text for a POSIX shell script: every argument qzfx writes into a job
// script goes through here, so names with spaces, quotes, '$' or text in any
// script (許容値) reach the program on the node byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace qz::cli {

// The word in single quotes; a quote inside becomes '\''. Every byte but NUL
// (which no argument can hold) passes through unchanged.
std::string shellQuoted(std::string_view word);

// Whether a value can stand in an "#SBATCH --name=value" line, which sbatch
// splits at white space: printable, no white space, not empty.
bool isSbatchValue(std::string_view value);

}  // namespace qz::cli
