// The values one render uses: read from the host's parameters at the render's
// time, sizes in pixels scaled to its render scale, then set on the effect.
#pragma once

#include <vector>

#include "frame/params.h"
#include "host/host.h"
#include "ofx/suites.h"

namespace qz::ofx {

struct RenderScale {
  double x = 1, y = 1;
};

struct ParamSetting {
  int index = 0;  // in the table, from 1
  PF_ParamType kind = PF_Param_GROUP_END;
  double number = 0;  // sliders
  bool on = false;    // checkboxes
  int entry = 1;      // popups, from 1
  PF_Pixel8 colour{};
};

// `handles` holds the instance's parameter of each table entry, or null
// where the entry declares none.
std::vector<ParamSetting> readSettings(const Suites& suites, const std::vector<OfxParamHandle>& handles,
                                       const std::vector<ParamEntry>& table, OfxTime time, RenderScale scale);

void applySettings(host::EffectInstance& effect, const std::vector<ParamSetting>& settings);

// A value of the entry as it applies at the render scale.
double scaledValue(const ParamEntry& entry, double value, RenderScale scale);

}  // namespace qz::ofx
