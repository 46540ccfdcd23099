// What the bundle knows of one of its effects: the names it goes by, its
// parameter table, and the effect itself as the project's host loads it (the
// same frame entry point and PiPL as its compositing-host plug-in).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "frame/entry.h"
#include "frame/params.h"
#include "frame/pipl.h"
#include "host/host.h"
#include "ofx/script_names.h"

namespace qz::ofx {

struct EffectKind {
  std::shared_ptr<host::Plugin> plugin;  // immutable once made; shared by every instance
  std::string shortName;                 // "Keying"
  std::string identifier;                // "org.qzeffects.Keying"
  std::vector<ParamEntry> table;
  std::vector<std::string> paramNames;  // by table entry (script_names.h); empty for a group's end
};

inline constexpr const char* kIdentifierPrefix = "org.qzeffects.";

template <class Effect>
EffectKind effectKind() {
  std::vector<std::uint8_t> pipl;
  pipl::write(pipl, Effect::name);
  EffectKind k;
  k.plugin = host::Plugin::inProcess(&dispatch<Effect>, pipl, "QZEffects.ofx (" + std::string(Effect::name) + ")");
  k.shortName = k.plugin->shortName();
  k.identifier = kIdentifierPrefix + k.shortName;
  const auto table = tableOf<Effect>();
  k.table.assign(table.begin(), table.end());
  k.paramNames = paramNames(k.table);
  return k;
}

inline constexpr int kEffectCount = 12;

// The twelve, in the order the bundle lists them.
std::array<EffectKind, kEffectCount> effectKinds();

}  // namespace qz::ofx
