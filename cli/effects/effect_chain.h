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
#include "host/host.h"

namespace qz::cli {

// Loads an effect by the name users type and sets it up. Throws CliError.
std::unique_ptr<host::EffectInstance> openEffect(const std::string& name);

class EffectChain {
 public:
  // Throws CliError for an unknown effect or a bad setting, naming the preset
  // file and effect it came from.
  explicit EffectChain(const std::vector<ChainStep>& steps);

  // The image through every effect, at its own depth. Throws CliError naming
  // the effect that failed and why.
  host::Image render(host::Image image, bool legacy) const;

  // The most renders of one effect's plug-in that were under way at once
  // while this chain rendered (1: one at a time; 0: nothing rendered).
  int mostRendersAtOnce() const;

 private:
  struct Step {
    std::unique_ptr<host::EffectInstance> effect;
  };
  std::vector<std::unique_ptr<Step>> steps_;
};

}  // namespace qz::cli
