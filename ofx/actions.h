// One plug-in of the bundle as the host sees it: the host it was given, the
// suites fetched at load, and the actions it answers.
#pragma once

#include "ofx/effect_kind.h"
#include "ofx/suites.h"

namespace qz::ofx {

struct PluginSlot {
  const EffectKind* kind = nullptr;
  // Written by setHost and at load and unload, before any instance exists
  // and after the last is gone; only read while instances live.
  OfxHost* host = nullptr;
  Suites suites;
  bool loaded = false;
};

// Answers one action. Nothing throws out of it: every failure is a status
// code, and on an instance also a message.
OfxStatus runAction(PluginSlot& slot, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs) noexcept;

}  // namespace qz::ofx
