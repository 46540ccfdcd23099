// qzfx's commands as the program runs them: a command line read, the command
// it names run, what it prints, and its exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qz::cli {

// Runs the command `args` (the words after the program's name) name: its
// output on `out`, errors as one line each on `err`. `version` is what
// --version prints. Returns the exit code: 0 for success, 1 for a failure
// (and for no command at all, after the usage), 130 after Ctrl-C.
int runQzfx(const std::vector<std::string>& args, const std::string& version, std::ostream& out, std::ostream& err);

// The effects found: short name, effect name, file. Files that cannot be
// loaded are reported on `err`; the result is false when there were any.
// No plug-in file at all is an error. Throws CliError.
bool listEffects(std::ostream& out, std::ostream& err);

// Index, group, name, kind, valid range and default of each parameter.
void printParams(const std::string& effect, std::ostream& out);
// The defaults as a preset (see cli/effects/preset.h).
void printParamsJson(const std::string& effect, std::ostream& out);

}  // namespace qz::cli
