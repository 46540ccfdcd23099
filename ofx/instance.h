// One instance of an effect in the OpenFX host: the project's host running the
// effect, and the host's handles of its clips and parameters. Nothing of it
// changes after creation but the error flag: the effect's own parameter values
// stay as set up, and each render reads the host's values into a copy of its
// own (param_values.h), so renders of one instance run at once.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "host/host.h"
#include "ofx/effect_kind.h"
#include "ofx/suites.h"

namespace qz::ofx {

struct Instance {
  // Throws Failure (or host::HostError) when the effect cannot be set up.
  Instance(const EffectKind& kind, const Suites& suites, OfxImageEffectHandle handle);

  const EffectKind& kind;
  std::unique_ptr<host::EffectInstance> effect;
  OfxImageClipHandle source = nullptr, output = nullptr;
  std::vector<OfxParamHandle> params;  // by table entry; null where the entry declares none
  // Whether a persistent error is shown, so a good render clears it.
  std::atomic<bool> showingError{false};
};

// The instance data the bundle attached to an instance handle, or null.
Instance* instanceOf(const Suites& suites, OfxImageEffectHandle handle);

}  // namespace qz::ofx
