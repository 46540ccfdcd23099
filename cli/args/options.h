// qzfx's options, each once: its name, what follows it, the commands that
// take it, its help, how it sets the arguments and how a farm job's tasks are
// given it. Reading command lines (command_line.h), the usage texts and the
// man page's list of options (usage.h) and the words each farm task gets all
// come from this table, so a new option is one entry in options.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args/command_line.h"

namespace qz::cli {

enum class Arity {
  Switch,          // --legacy; --legacy=yes is refused
  Value,           // --jobs N, or --jobs=N
  OptionalNumber,  // --depth [16]: the next word only when it is a number
};

// The command lines an option belongs to (a bit each).
enum Scope : unsigned {
  kParamsOption = 1u << 0,
  kRenderOption = 1u << 1,  // qzfx render, and qzfx farm slurm's render options
  kSlurmOption = 1u << 2,   // qzfx farm slurm's own
  kCheckOption = 1u << 3,   // qzfx farm check
  kListOption = 1u << 4,    // qzfx list (which takes --help only)
  kEveryCommand = kParamsOption | kRenderOption | kSlurmOption | kCheckOption | kListOption,
};

struct Option {
  std::string_view name;   // "--jobs"
  std::string_view alias;  // "-j", or empty
  Arity arity;
  std::string_view value;  // what the usage shows after the name ("N"); empty for switches
  unsigned scope;          // Scope bits
  // The usage's description, one sentence without line breaks (the usage
  // texts break it where they need).
  std::string_view help;
  // Sets what the option says. Throws CliError naming the option for a value
  // it does not take. Null for --help, at which reading ends.
  void (*set)(CommandLine& line, const std::string& value);
  // For a render option each task of a farm job takes as the user gave it:
  // appends the option's words as set in `args` (nothing where it is not
  // set). Null for the chain (the tasks read the planned chain instead), for
  // what each task gets its own value of (--frames, --jobs, --skip-existing),
  // and for every option that is not a render option.
  void (*forTasks)(const Option& self, const RenderArgs& args, std::vector<std::string>& words);
};

// Every option, in the order the usage texts list them.
std::span<const Option> options();

// The option called `name` (or aliased so) that a command of `scope` takes, or null.
const Option* findOption(std::string_view name, unsigned scope);

// A command as the usage texts describe it.
struct CommandInfo {
  Command command;
  std::string_view words;     // "farm slurm"
  std::string_view operands;  // "[EFFECT] INPUT OUTPUT [options]"
  std::string_view summary;   // one line for qzfx --help
  unsigned scope;             // the options it takes
  // Lines of the command's usage before its options (its operands) and after
  // them (what its options do not say), as they are printed.
  std::string_view about, notes;
};

// The commands users run and farm check, in the order qzfx --help lists them.
std::span<const CommandInfo> commands();
// The entry of `command`, which must be one of them (not None or Version).
const CommandInfo& commandInfo(Command command);

}  // namespace qz::cli
