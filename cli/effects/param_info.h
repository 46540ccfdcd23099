// An effect's parameters as users see them: UTF-8 names, the group each lies
// in, kind, valid range and default.
#pragma once

#include <string>
#include <vector>

#include "frame/host_api.h"
#include "host/host.h"

namespace qz::cli {

enum class ParamKind { Slider, FloatSlider, Checkbox, Popup, Colour, Group, GroupEnd, Other };

struct ParamInfo {
  int index = 0;
  ParamKind kind = ParamKind::Other;
  std::string name;   // UTF-8
  std::string group;  // the innermost group holding it, or empty
  double min = 0, max = 0;  // valid range of sliders; 1 ... entries.size() for popups
  double dflt = 0;          // sliders, checkboxes (0/1), popups (1-based)
  PF_Pixel8 colour{};       // default colour
  std::string label;                 // checkbox label
  std::vector<std::string> entries;  // popup entries
  bool settable() const { return kind != ParamKind::Group && kind != ParamKind::GroupEnd && kind != ParamKind::Other; }
};

// Parameters 1 ... count - 1 of a set-up effect.
std::vector<ParamInfo> describeParams(const host::EffectInstance& effect);

const char* kindName(ParamKind kind);
std::string rangeText(const ParamInfo& p);
std::string defaultText(const ParamInfo& p);
// Shortest text that reads back as the same 32-bit float ("0.1", "12.5", "-3").
std::string floatText(float v);
std::string colourText(PF_Pixel8 c);  // "#rrggbb"

}  // namespace qz::cli
