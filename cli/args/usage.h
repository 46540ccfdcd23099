// The texts that say how to call qzfx, made from the option table: qzfx
// --help, each command's --help, and the man page's list of options.
#pragma once

#include <string>

#include "cli/args/command_line.h"

namespace qz::cli {

// qzfx --help: every command with its synopsis and summary.
std::string mainUsage();

// qzfx COMMAND --help: its synopsis, its operands and its options.
std::string commandUsage(Command command);

// The options of params, render and farm slurm for the man page, one line each:
// "COMMAND<TAB>--name VALUE<TAB>help".
std::string optionsPage();

}  // namespace qz::cli
