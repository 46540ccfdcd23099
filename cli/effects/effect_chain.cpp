/*
 * Loads and sets every effect of a chain up front, then passes images through them in order. The
 * constructor scans the folders once for all links, and apply sets each effect and records the
 * values it got, so effects_ and asSet_ run in parallel. Rendering then reuses the loaded
 * instances, each effect's output becoming the next one's input.
 */
#include "cli/effects/effect_chain.h"

#include <algorithm>
#include <map>

#include "cli/effects/effect_lookup.h"
#include "cli/effects/param_info.h"
#include "cli/effects/param_keys.h"
#include "cli/effects/param_values.h"
#include "cli/error.h"
#include "host/error_names.h"
#include "host/text.h"

namespace qz::cli {
namespace {

// Applies the link's settings in order and says what each parameter set got.
PresetEffect apply(host::EffectInstance& effect, const ChainLink& link, bool nameEffect) {
  const auto params = describeParams(effect);
  std::map<int, PresetEffect::Entry> set;  // by index: each parameter once, with its last value
  for (const Setting& s : link.settings) {
    try {
      const ParamInfo& p = resolveKey(params, s.key);
      const ParamValue v = parseValue(p, s.value);
      applyValue(effect, p, v);
      // Keyed by index, so a parameter set once by name and again by number keeps one entry: 3=1
      // followed by 3=5 records only 5.
      set.insert_or_assign(p.index, PresetEffect::Entry{std::to_string(p.index), p.kind, v});
    } catch (const CliError& e) {
      // A setting from a preset is traced to its file, effect and key. One from the command line
      // names the effect only when the chain has several, since with one there is no doubt.
      if (!s.preset.empty())
        throw CliError("preset " + s.preset + ": effect " + link.effect + ", key '" + s.key + "': " + e.what());
      if (nameEffect) throw CliError(link.effect + ": " + e.what());
      throw;
    }
  }
  PresetEffect asSet{effect.plugin().pipl().matchName, {}};
  // The map yields ascending indices, so the record is in parameter order and not in the order the
  // settings were given.
  for (auto& [index, entry] : set) asSet.settings.push_back(std::move(entry));
  return asSet;
}

}  // namespace

EffectChain::EffectChain(const Chain& chain) {
  if (chain.empty()) throw CliError("no effect to render");
  const auto found = scanPluginFoldersOrFail();
  for (const ChainLink& link : chain) {
    // Presets must be replaced by their effects beforehand; a link without an effect name has
    // nothing to load.
    if (link.standsForPreset()) throw CliError("preset " + link.preset + " was not read");
    std::unique_ptr<host::EffectInstance> effect;
    try {
      effect = openEffect(found, link.effect);
    } catch (const CliError& e) {
      if (!link.preset.empty()) throw CliError("preset " + link.preset + ": " + e.what());
      throw;
    }
    // Must come before the move below, which leaves effect null.
    asSet_.push_back(apply(*effect, link, chain.size() > 1));
    effects_.push_back(std::move(effect));
  }
}

host::Image EffectChain::render(host::Image image, bool legacy) const {
  for (const auto& effect : effects_) {
    host::Image output(image.width(), image.height(), image.depth());
    // Local to the call, so that frames rendered at once each keep their own plug-in message.
    std::string said;
    const PF_Err err = legacy ? effect->legacyRender(image, output, &said) : effect->smartRender(image, output, &said);
    if (err != PF_Err_NONE)
      throw CliError(effect->plugin().shortName() + " failed to render: " + host::describeError(err) +
                     (said.empty() ? "" : ": " + host::utf8FromSjis(said)));
    image = std::move(output);
  }
  return image;
}

// The largest count of any one effect, not a sum: effects that reached 1 and 4 give 4.
int EffectChain::mostRendersAtOnce() const {
  int most = 0;
  for (const auto& effect : effects_) most = std::max(most, effect->mostRendersAtOnce());
  return most;
}

}  // namespace qz::cli
