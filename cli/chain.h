// The effect chain a render applies: effects in order, as effects stack on a
// layer, each with the settings it gets and where they came from, so that a
// bad one is traced to its file. A command line gives it with its presets
// unread: a link that names a preset file and no effect stands for that
// preset's effects, and its own settings apply, after the preset's, to the
// last of them. Planning reads the presets into their places
// (effects/preset.h) and loads the effects (effects/effect_chain.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/error.h"

namespace qz::cli {

struct Setting {
  std::string key;     // a parameter's index, name or group/name (effects/param_keys.h)
  std::string value;   // as --set takes it (effects/param_values.h)
  std::string preset;  // the preset file it came from; empty for --set
};

struct ChainLink {
  std::string effect;  // as users name it; empty: stands for the effects of `preset`
  std::string preset;  // the preset file that named the effect, or that the link stands for
  std::vector<Setting> settings;  // applied in order; a later one wins

  bool standsForPreset() const { return effect.empty(); }
};

using Chain = std::vector<ChainLink>;

// "KEY=VALUE", split at the first '='. Throws CliError when there is no '='
// or the key is empty.
inline Setting parseSetting(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0)
    throw CliError("--set expects KEY=VALUE, not '" + std::string(text) + "'");
  return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)), {}};
}

// An effect, or a preset file, with settings written as --set takes them.
inline ChainLink effectLink(std::string effect, const std::vector<std::string>& settings = {}) {
  ChainLink link{std::move(effect), {}, {}};
  for (const std::string& s : settings) link.settings.push_back(parseSetting(s));
  return link;
}
inline ChainLink presetLink(std::string file, const std::vector<std::string>& settings = {}) {
  ChainLink link = effectLink({}, settings);
  link.preset = std::move(file);
  return link;
}

}  // namespace qz::cli
