// Presets: effect settings kept in a JSON file, one object per effect,
//   {"format": 1, "effect": "QZ_Keying_01_", "settings": {"2": "on", "3": "#00ff00", "透過色0/許容範囲(%)": 12}}
// or an array of such objects for a chain. Keys and values are those --set
// takes; numbers, true/false and [r, g, b] are read as the text they stand for.
//
// Formats: 1 names each effect by its full effect name and says so in
// "format"; presets without "format" come from qzfx 0.3 and earlier, which
// wrote the short name ("Keying"). Both are read; either name finds the
// effect. A format newer than this qzfx knows is refused, not guessed at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/chain.h"
#include "cli/effects/param_info.h"
#include "cli/effects/param_values.h"

namespace qz::cli {

// The format presets are written in, and the newest read.
inline constexpr int kPresetFormat = 1;

// The links a preset's text describes, each naming its effect with its
// settings, `file` as their preset. Only the form is checked here: whether
// the effects and keys exist is the plan's business. Throws CliError naming
// the file (and effect and key where one is at fault).
Chain parsePreset(std::string_view text, const std::string& file);

// Reads a preset file (UTF-8 name; "-" is standard input). Throws CliError.
Chain readPreset(const std::string& file);

// The chain as given, with each link that stands for a preset replaced by the
// preset's effects, its own settings after theirs on the last of them.
// Throws CliError.
Chain readPresets(const Chain& chain);

// One effect of a preset to write: settings of known parameters and values.
struct PresetEffect {
  struct Entry {
    std::string key;
    ParamKind kind;
    ParamValue value;
  };
  std::string effect;  // the full effect name
  std::vector<Entry> settings;
};

// The preset text for `effects`: one object for one effect, an array for
// more. It reads back (parsePreset) as exactly these keys and values.
std::string presetText(const std::vector<PresetEffect>& effects);

// An effect's parameters at their defaults, keyed by name where a name says
// which (param_keys.h).
PresetEffect defaultsPreset(const std::string& effect, const std::vector<ParamInfo>& params);

}  // namespace qz::cli
