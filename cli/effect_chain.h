// The effects of a chain, each loaded once with its settings applied, and
// rendering images through them in order. Frames may be rendered from several
// threads at once; each loaded plug-in renders one frame at a time, even where
// the chain names it twice (they spread each render over the processors
// themselves), so the threads overlap only in the work around the renders.
#pragma once

#include <memory>
#include <mutex>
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

 private:
  struct Step {
    std::unique_ptr<host::EffectInstance> effect;
    // Shared by every step of the same loaded plug-in.
    std::shared_ptr<std::mutex> rendering;
  };
  std::vector<std::unique_ptr<Step>> steps_;
};

}  // namespace qz::cli
