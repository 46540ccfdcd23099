/*
 * Reads a table's parameters from the host at one time and returns them as one set of values.
 * valuesAt walks handles and table side by side, up to the end of the shorter, and the entry's
 * kind decides which type is read. Slider values pass through scaledValue on the way; colours,
 * checkboxes and popups do not depend on the scale.
 */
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
    // A length belongs to neither axis, so it takes the mean of both scales: 20 at scales 0.5 and
    // 1 gives 20 * 1.5 / 2 = 15.
    case PixelSize::Length: return value * (usable(scale.x) + usable(scale.y)) / 2;
  }
  return value;
}

host::ParamValues valuesAt(const Suites& suites, const std::vector<OfxParamHandle>& handles,
                           const std::vector<ParamEntry>& table, OfxTime time, RenderScale scale,
                           host::ParamValues values) {
  const auto& ps = *suites.parameter;
  for (std::size_t i = 0; i < table.size() && i < handles.size(); ++i) {
    const ParamEntry& e = table[i];
    OfxParamHandle h = handles[i];
    // A skipped entry keeps the value that came in with `values`.
    if (!h || e.field.as == Field::As::Nothing) continue;
    const int index = static_cast<int>(i) + 1;
    switch (e.kind) {
      case PF_Param_SLIDER: {
        int v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        // The whole number is scaled as a double and not rounded here: a pixel size of 5 at scale
        // 0.5 is passed on as 2.5.
        values.setSlider(index, scaledValue(e, v, scale));
        break;
      }
      case PF_Param_FLOAT_SLIDER: {
        double v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        values.setSlider(index, scaledValue(e, v, scale));
        break;
      }
      case PF_Param_CHECKBOX: {
        int v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        values.setCheckbox(index, v != 0);
        break;
      }
      case PF_Param_POPUP: {
        int v = 0;
        require(ps.paramGetValueAtTime(h, time, &v), "cannot read a parameter");
        // OpenFX counts choices from 0, popup values start at 1.
        values.setPopup(index, v + 1);
        break;
      }
      case PF_Param_COLOR: {
        double r = 0, g = 0, b = 0;
        require(ps.paramGetValueAtTime(h, time, &r, &g, &b), "cannot read a parameter");
        values.setColor(index, {255, level8(r), level8(g), level8(b)});
        break;
      }
      default: break;
    }
  }
  return values;
}

}  // namespace qz::ofx
