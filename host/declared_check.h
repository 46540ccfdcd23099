// What a plug-in declares in parameter setup, checked against the description
// embedded in it: a description that has gone stale must never stand for a
// parameter it no longer describes.
#pragma once

#include "host/host.h"

namespace qz::host {

// Compares the entries the instance's parameter setup declared with the
// plug-in's description: count, kinds, ids, names in the language this system
// is declared in (Shift-JIS decoded), checkbox labels, popup entries, ranges
// and defaults. Throws HostError naming the file and the first difference.
void checkDeclaredParams(const EffectInstance& effect);

}  // namespace qz::host
