// What a host learns of an effect before any instance exists: the effect's
// names, version, contexts, depths and threading (describe), its clips and
// parameters (describe in context).
#pragma once

#include "ofx/effect_kind.h"
#include "ofx/properties.h"
#include "ofx/suites.h"

namespace qz::ofx {

inline constexpr const char* kGrouping = "QZ Effects";

// The effects' own version, as their compositing-host plug-ins carry it.
unsigned versionMajor();
unsigned versionMinor();

void describe(const EffectKind& kind, const Suites& suites, OfxImageEffectHandle descriptor);
// Returns kOfxStatErrMissingHostFeature for a context the bundle does not offer.
OfxStatus describeInContext(const EffectKind& kind, const Suites& suites, OfxImageEffectHandle descriptor,
                            const Properties& inArgs);

}  // namespace qz::ofx
