// The values one render uses: read from the host's parameters at the render's
// time, sizes in pixels scaled to its render scale, into values of the
// render's own, so that renders of one instance at other times or scales can
// run at once.
#pragma once

#include <vector>

#include "frame/params.h"
#include "host/host.h"
#include "ofx/suites.h"

namespace qz::ofx {

struct RenderScale {
  double x = 1, y = 1;
};

// `handles` holds the instance's parameter of each table entry, or null
// where the entry declares none. `values` are the effect's values as set up
// (EffectInstance::paramValues()), changed to those read.
host::ParamValues valuesAt(const Suites& suites, const std::vector<OfxParamHandle>& handles,
                           const std::vector<ParamEntry>& table, OfxTime time, RenderScale scale,
                           host::ParamValues values);

// A value of the entry as it applies at the render scale.
double scaledValue(const ParamEntry& entry, double value, RenderScale scale);

}  // namespace qz::ofx
