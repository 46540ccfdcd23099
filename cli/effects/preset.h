// Presets: effect settings kept in a JSON file, one object per effect,
//   {"effect": "Keying", "settings": {"許容値": 12, "2": "on", "3": "#00ff00"}}
// or an array of such objects for a chain. Keys and values are those --set
// takes; numbers, true/false and [r, g, b] are read as the text they stand for.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/chain.h"
#include "cli/effects/param_info.h"

namespace qz::cli {

// The steps a preset's text describes; `file` names it in messages. Only the
// form is checked here: whether the effects and keys exist is the render's
// business. Throws CliError naming the file (and effect and key where one is at fault).
std::vector<ChainStep> parsePreset(std::string_view text, const std::string& file);

// Reads a preset file (UTF-8 name). Throws CliError.
std::vector<ChainStep> readPreset(const std::string& file);

// An effect's parameters at their defaults, as a preset that reads back the same.
std::string presetText(const std::string& effect, const std::vector<ParamInfo>& params);

}  // namespace qz::cli
