// Reading parameter values as users write them, and handing them to the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/chain.h"
#include "cli/effects/param_info.h"
#include "host/host.h"

namespace qz::cli {

struct ParamValue {
  double number = 0;   // sliders
  bool on = false;     // checkboxes
  int entry = 0;       // popups, 1-based
  PF_Pixel8 colour{};  // colours, alpha 255
};

// Sliders: a number within the valid range (whole for integer sliders).
// Checkboxes: on/off, 1/0, true/false. Popups: the 1-based entry number or the
// entry's text. Colours: #rrggbb or r,g,b with channels 0 ... 255.
// Throws CliError naming the parameter and what it accepts.
ParamValue parseValue(const ParamInfo& p, std::string_view text);

void applyValue(host::EffectInstance& effect, const ParamInfo& p, const ParamValue& v);

// The value a parameter has before anything is set: its default.
ParamValue defaultValue(const ParamInfo& p);

// Resolves, parses and applies every setting ("KEY=VALUE", see cli/chain.h)
// in order; a later one wins.
void applySettings(host::EffectInstance& effect, const std::vector<ParamInfo>& params,
                   const std::vector<std::string>& settings);

}  // namespace qz::cli
