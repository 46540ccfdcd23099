// The effects of a chain, each loaded once with its settings applied, and
// rendering images through them in order. Frames may be rendered from several
// threads at once, through the one instance of each effect: the host renders
// them at once where the plug-in declares threaded rendering, and one frame
// at a time (of every instance of that plug-in) where it does not.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/chain.h"
#include "cli/effects/preset.h"
#include "host/host.h"

namespace qz::cli {

class EffectChain {
 public:
  // Loads each effect and applies its settings in order. The presets must be
  // read already (readPresets). Throws CliError for an unknown effect or a
  // bad setting, naming the preset file and effect it came from.
  explicit EffectChain(const Chain& chain);

  // The image through every effect, at its own depth. Throws CliError naming
  // the effect that failed and why.
  host::Image render(host::Image image, bool legacy) const;

  // The chain as it was set: each effect by its full name, each parameter
  // that was set once, by index, with the value it has. As a preset
  // (presetText) it sets another chain exactly as this one, wherever the
  // names of the parameters differ.
  const std::vector<PresetEffect>& asSet() const { return asSet_; }

  // The most renders of one effect's plug-in that were under way at once
  // while this chain rendered (1: one at a time; 0: nothing rendered).
  int mostRendersAtOnce() const;

 private:
  std::vector<std::unique_ptr<host::EffectInstance>> effects_;
  std::vector<PresetEffect> asSet_;
};

}  // namespace qz::cli
