/*
 * Flattens the items of a command line into single effects: a preset adds all its steps, any other
 * item adds one.
 */
#include "cli/chain.h"

#include "cli/error.h"
#include "cli/effects/param_values.h"
#include "cli/effects/preset.h"

namespace qz::cli {

std::vector<ChainStep> buildChain(const std::vector<ChainItem>& items) {
  std::vector<ChainStep> chain;
  for (const ChainItem& item : items) {
    if (item.preset) {
      auto steps = readPreset(item.name);
      for (auto& s : steps) chain.push_back(std::move(s));
    } else {
      chain.push_back({item.name, "", {}});
    }
    // An item's settings go to the last step added, after those the preset gave it, with an empty
    // preset name to show that they came from no file.
    for (const std::string& text : item.settings) {
      const Setting s = parseSetting(text);
      chain.back().settings.push_back({s.key, s.value, ""});
    }
  }
  return chain;
}

}  // namespace qz::cli
