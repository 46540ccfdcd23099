// The arguments of `qzfx render` as typed, read into a request without
// touching the disk or the plug-ins.
//
//   qzfx render [EFFECT] INPUT OUTPUT [--effect NAME [--set KEY=VALUE]...]...
//               [--preset FILE] [--frames LIST] [--depth [8|16|32]] [--legacy]
//               [--jobs N] [--keep-going] [--skip-existing] [--fast-png] [--quiet]
//
// The chain is built in the order the arguments come: EFFECT (if given) first,
// then each --effect and each --preset's effects where they stand. A --set
// belongs to the effect before it; after a --preset that is the preset's last
// effect, whose preset value the --set then overrides.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::cli {

// One link of the chain as typed: an effect, or a preset file standing for its effects.
struct ChainItem {
  bool preset = false;
  std::string name;                   // effect name, or preset file (UTF-8)
  std::vector<std::string> settings;  // KEY=VALUE, in order
};

struct RenderArgs {
  std::vector<ChainItem> chain;
  std::string input, output;          // file names or frame patterns (UTF-8)
  std::optional<std::string> frames;  // absent: every frame found on disk
  std::optional<int> depth;           // 8, 16 or 32; absent: the input file's
  bool legacy = false;
  int jobs = 0;  // 0: one per processor
  bool keepGoing = false, quiet = false, help = false;
  bool skipExisting = false;  // frames whose output file exists are left alone
  bool fastPng = false;  // quick PNG compression, for frames read again soon
};

// Throws CliError naming the argument at fault.
RenderArgs parseRenderArgs(const std::vector<std::string>& args);

// The render options whose value is the next word (--depth's is optional and
// not among them), for readers that pass render options through unread.
bool renderOptionTakesValue(std::string_view name);

extern const char* const kRenderUsage;

}  // namespace qz::cli
