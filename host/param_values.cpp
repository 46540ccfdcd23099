// Parameter values: the instance's own and the copies renders take, and the
// declarations that make them.
#include <algorithm>
#include <cmath>
#include <string>

#include "host/context.h"

namespace qz::host {

// Accepts index 0, which the setters refuse because ofKind starts at 1.
const PF_ParamDef& ParamValues::param(int index) const {
  if (index < 0 || index >= count()) throw HostError("no parameter " + std::to_string(index));
  return defs_[static_cast<std::size_t>(index)];
}

// The common gate of the setters: it checks range and kind before a member of the union u is
// touched. what completes the message, as in "parameter 3 is not a checkbox".
PF_ParamDef& ParamValues::ofKind(int index, PF_ParamType kind, const char* what) {
  if (index < 1 || index >= count()) throw HostError("no parameter " + std::to_string(index));
  PF_ParamDef& def = defs_[static_cast<std::size_t>(index)];
  if (def.param_type != kind) throw HostError("parameter " + std::to_string(index) + " is not " + what);
  return def;
}

void ParamValues::setSlider(int index, double value) {
  // The range is tested before param is called; a bad index falls through to the ofKind call
  // below, which throws.
  if (index >= 1 && index < count() && param(index).param_type == PF_Param_SLIDER) {
    auto& sd = ofKind(index, PF_Param_SLIDER, "a slider").u.sd;
    // NaN is caught first, since it would pass through round and clamp into the integer cast. With
    // a valid range of 0 to 100, 7.6 becomes 8 and 250 becomes 100.
    const double v = std::isnan(value) ? sd.dephault : std::clamp(std::round(value), double(sd.valid_min), double(sd.valid_max));
    sd.value = static_cast<PF_ParamValue>(v);
    return;
  }
  auto& fs = ofKind(index, PF_Param_FLOAT_SLIDER, "a slider").u.fs_d;
  fs.value = std::isnan(value) ? fs.dephault : std::clamp(value, double(fs.valid_min), double(fs.valid_max));
}

void ParamValues::setCheckbox(int index, bool on) { ofKind(index, PF_Param_CHECKBOX, "a checkbox").u.bd.value = on ? 1 : 0; }

void ParamValues::setColor(int index, PF_Pixel8 colour) { ofKind(index, PF_Param_COLOR, "a colour").u.cd.value = colour; }

void ParamValues::setPopup(int index, int entry) {
  auto& pd = ofKind(index, PF_Param_POPUP, "a popup").u.pd;
  // With no choices the upper bound is still 1, as clamp needs bounds in order.
  pd.value = std::clamp(entry, 1, std::max<int>(1, pd.num_choices));
}

// Keeps the first definition, if there is one, and drops those after it.
void ParamDeclarations::clear(ParamValues& v) { v.defs_.resize(std::min<std::size_t>(v.defs_.size(), 1)); }

void ParamDeclarations::addInputLayer(ParamValues& v) {
  PF_ParamDef layer{};
  layer.param_type = PF_Param_LAYER;
  v.defs_.push_back(layer);
}

// Copies the definition and its checkbox or popup text, so the caller's strings may go away
// afterwards. The stored pointers lead into texts, which must outlive v's use of them. Each string
// has its own allocation, so its characters stay put when the vector grows.
void ParamDeclarations::add(ParamValues& v, const PF_ParamDef& def, std::vector<std::unique_ptr<std::string>>& texts) {
  PF_ParamDef d = def;
  d.name[PF_MAX_EFFECT_PARAM_NAME_LEN] = '\0';
  const auto keep = [&](const char* text) {
    texts.push_back(std::make_unique<std::string>(text));
    return texts.back()->c_str();
  };
  if (def.param_type == PF_Param_CHECKBOX && def.u.bd.u.nameptr) d.u.bd.u.nameptr = keep(def.u.bd.u.nameptr);
  else if (def.param_type == PF_Param_POPUP && def.u.pd.u.namesptr) d.u.pd.u.namesptr = keep(def.u.pd.u.namesptr);
  v.defs_.push_back(d);
}

// Differing counts compare unequal; names, ranges and values are not looked at.
bool ParamDeclarations::sameKinds(const ParamValues& v, const ParamValues& of) {
  return std::equal(v.defs_.begin(), v.defs_.end(), of.defs_.begin(), of.defs_.end(),
                    [](const PF_ParamDef& a, const PF_ParamDef& b) { return a.param_type == b.param_type; });
}

}  // namespace qz::host
