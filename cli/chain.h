// An effect chain as qzfx renders it: each effect with the settings it gets,
// and where each setting came from, so a bad one can be traced to its file.
#pragma once

#include <string>
#include <vector>

#include "cli/args/render_args.h"

namespace qz::cli {

struct StepSetting {
  std::string key, value;
  std::string preset;  // the preset file it came from; empty for --set
};

struct ChainStep {
  std::string effect;
  std::string preset;  // the preset file that named it; empty for --effect
  std::vector<StepSetting> settings;  // applied in order, a later one wins
};

// The chain as typed, with each preset read and put in its place. --set
// settings are split at the first '='. Throws CliError.
std::vector<ChainStep> buildChain(const std::vector<ChainItem>& items);

}  // namespace qz::cli
