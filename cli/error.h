// The one kind of failure qzfx reports to its user: a message meant to be read
// as a single line on stderr.
#pragma once

#include <stdexcept>

namespace qz::cli {

struct CliError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace qz::cli
