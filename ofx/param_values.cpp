#include "ofx/param_values.h"

#include <cmath>

#include "host/sample_rules.h"
#include "ofx/failure.h"

namespace qz::ofx {
namespace {

// A scale a host could send that means nothing (zero, negative, not a number)
// is taken as the full scale.
double usable(double s) { return std::isfinite(s) && s > 0 ? s : 1.0; }

A_u_char level8(double v) { return static_cast<A_u_char>(host::levelFromFloat(static_cast<float>(v), 255)); }

}  // namespace

double scaledValue(const ParamEntry& entry, double value, RenderScale scale) {
  switch (entry.pixels) {
    case PixelSize::None: return value;
    case PixelSize::X: return value * usable(scale.x);
    case PixelSize::Y: return value * usable(scale.y);
    case PixelSize::Length: return value * (usable(scale.x) + usable(scale.y)) / 2;
  }
  return value;
}

std::vector<ParamSetting> readSettings(const Suites& suites, const std::vector<OfxParamHandle>& handles,
                                       const std::vector<ParamEntry>& table, OfxTime time, RenderScale scale) {
  std::vector<ParamSetting> settings;
  const auto& ps = *suites.parameter;
  for (std::size_t i = 0; i < table.size() && i < handles.size(); ++i) {
    const ParamEntry& e = table[i];
    OfxParamHandle h = handles[i];
    if (!h || e.field.as == Field::As::Nothing) continue;
    ParamSetting s;
    s.index = static_cast<int>(i) + 1;
    s.kind = e.kind;
    switch (e.kind) {
      case PF_Param_SLIDER: {
        int v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        s.number = scaledValue(e, v, scale);
        break;
      }
      case PF_Param_FLOAT_SLIDER: {
        double v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        s.number = scaledValue(e, v, scale);
        break;
      }
      case PF_Param_CHECKBOX: {
        int v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        s.on = v != 0;
        break;
      }
      case PF_Param_POPUP: {
        int v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        s.entry = v + 1;
        break;
      }
      case PF_Param_COLOR: {
        double r = 0, g = 0, b = 0;
        require(ps.paramGetValueAtTime(h, time, &r, &g, &b), "cannot read a parameter");
        s.colour = {255, level8(r), level8(g), level8(b)};
        break;
      }
      default: continue;
    }
    settings.push_back(s);
  }
  return settings;
}

void applySettings(host::EffectInstance& effect, const std::vector<ParamSetting>& settings) {
  for (const ParamSetting& s : settings) {
    switch (s.kind) {
      case PF_Param_SLIDER:
      case PF_Param_FLOAT_SLIDER: effect.setSlider(s.index, s.number); break;
      case PF_Param_CHECKBOX: effect.setCheckbox(s.index, s.on); break;
      case PF_Param_POPUP: effect.setPopup(s.index, s.entry); break;
      case PF_Param_COLOR: effect.setColor(s.index, s.colour); break;
      default: break;
    }
  }
}

}  // namespace qz::ofx
