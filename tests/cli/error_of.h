// The message of the CliError a call throws, so error cases read as tables.
#pragma once

#include <string>

#include "cli/error.h"

namespace qz::clitest {

// The message of the CliError that f throws, or "(no error)".
template <class F>
std::string errorOf(F f) {
  try {
    f();
  } catch (const qz::cli::CliError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace qz::clitest
