// A qzfx command line read into what it asks for, without touching the disk
// or the plug-ins. The words are read against the option table (options.h),
// so every command reads them the same way: `--name value` or
// `--name=value`, switches without a value, `--` before operands that start
// with '-'.
//
//   qzfx list
//   qzfx params EFFECT [--json]
//   qzfx render [EFFECT] INPUT OUTPUT [options]
//   qzfx farm slurm [EFFECT] INPUT OUTPUT [render options] --chunk N [options]
//   qzfx farm check --job ID --frames LIST --chunk N -- OUTPUT
//   qzfx --version | --help
//
// A render's chain is built in the order the words come: EFFECT (if given)
// first, then each --effect and each --preset where it stands. A --set
// belongs to the link before it; after a --preset that link stands for the
// preset's effects, and the --set overrides the preset's last effect.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/chain.h"

namespace qz::cli {

enum class Command {
  None,  // no command given: the usage, as an error
  Version,
  List,
  Params,
  Render,
  FarmSlurm,
  FarmCheck,
};

struct RenderArgs {
  Chain chain;                        // presets unread
  std::string input, output;          // file names or frame patterns (UTF-8)
  std::optional<std::string> frames;  // absent: every frame found on disk
  std::optional<int> depth;           // 8, 16 or 32; absent: the input file's
  bool legacy = false;                // the single-call render
  int jobs = 0;                       // frames at once; 0: one per processor
  bool keepGoing = false;             // a failed frame is reported and skipped
  bool quiet = false;                 // errors only
  bool skipExisting = false;          // frames whose output file exists are left alone
  bool fastPng = false;               // quick PNG compression, for frames read again soon
};

struct FarmArgs {
  RenderArgs render;  // a sequence render; its --jobs asks Slurm for processors per task
  int chunk = 0;      // frames per task
  std::optional<std::string> partition, time, mem;
  bool dryRun = false, wait = false;
};

// What a farm job's closing task checks.
struct FarmCheckArgs {
  std::string job, frames, output;
  int chunk = 0;
};

struct CommandLine {
  Command command = Command::None;
  bool help = false;    // --help: the command's usage, and nothing else is checked
  std::string effect;   // params
  bool json = false;    // params --json
  FarmArgs farm;        // farm slurm; render uses farm.render, farm check farm.chunk and farm.render.frames
  std::string job;      // farm check --job
  std::vector<std::string> operands;  // as given, before they are given their meaning
};

// `args` are the words after the program's name. Throws CliError naming the
// word at fault; with --help, only the words before it are read.
CommandLine readCommandLine(const std::vector<std::string>& args);

// The words after `qzfx render` and `qzfx farm slurm`.
RenderArgs parseRenderArgs(const std::vector<std::string>& args);
FarmArgs parseFarmArgs(const std::vector<std::string>& args);

// What the closing task of a farm job checks, from its command line.
FarmCheckArgs farmCheckOf(const CommandLine& line);

// A render depth as bits: 8, 16 or 32. Throws CliError for any other number,
// naming it as --depth's value.
int checkedDepth(int bits);

}  // namespace qz::cli
