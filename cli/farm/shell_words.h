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

}  // namespace qz::cli
