// One instance of an effect in the OpenFX host: the project's host running the
// effect, and the host's handles of its clips and parameters.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"
#include "ofx/effect_kind.h"
#include "ofx/param_values.h"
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

  // Sets the values on the effect and renders the input into the output.
  PF_Err render(const std::vector<ParamSetting>& settings, const host::Image& input, host::Image& output,
                std::string& message);

 private:
  // RENDER TURN: the one lock of the bundle's renders. The project's host
  // runs one command of an effect instance at a time, and the values of a
  // render live on that instance between being set and being read, so the
  // renders of one instance take turns here (renders of different instances
  // never wait for each other). This is what makes the declared full thread
  // safety true today.
  std::mutex turn_;
};

// The instance data the bundle attached to an instance handle, or null.
Instance* instanceOf(const Suites& suites, OfxImageEffectHandle handle);

}  // namespace qz::ofx
