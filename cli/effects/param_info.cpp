/*
 * Translates the host's parameter definitions into ParamInfo and formats them as text.
 * describeParams walks the definitions in index order with a stack of open groups, which gives
 * each parameter its innermost group. The numbers of all kinds share the same double fields, so
 * the text functions switch on the kind before reading or casting them.
 */
#include "cli/effects/param_info.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/text.h"

namespace qz::cli {
namespace {

std::string nameOf(const PF_ParamDef& def) { return host::utf8FromSjis(std::string_view(def.name, strnlen(def.name, sizeof def.name))); }

// Empty pieces are kept, because a popup's value is the position of its entry. A null pointer
// gives no entries, an empty string a single empty one.
std::vector<std::string> splitEntries(const char* joined) {
  std::vector<std::string> entries;
  if (!joined) return entries;
  std::string_view rest(joined);
  while (true) {
    const auto bar = rest.find('|');
    entries.push_back(host::utf8FromSjis(rest.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return entries;
}

}  // namespace

std::vector<ParamInfo> describeParams(const host::EffectInstance& effect) {
  std::vector<ParamInfo> params;
  std::vector<std::string> groups;
  // Starts at 1 because parameter 0 is the effect's input layer.
  for (int i = 1; i < effect.paramCount(); ++i) {
    const PF_ParamDef& def = effect.param(i);
    ParamInfo p;
    p.index = i;
    // Taken before this parameter can open or close a group, so a group lies in its parent: with
    // Outer at 1, Inner at 2 and a slider at 3, Inner gets "Outer" and the slider "Inner".
    p.group = groups.empty() ? std::string() : groups.back();
    switch (def.param_type) {
      case PF_Param_SLIDER:
        p.kind = ParamKind::Slider;
        p.min = def.u.sd.valid_min, p.max = def.u.sd.valid_max, p.dflt = def.u.sd.dephault;
        break;
      case PF_Param_FLOAT_SLIDER:
        p.kind = ParamKind::FloatSlider;
        p.min = def.u.fs_d.valid_min, p.max = def.u.fs_d.valid_max, p.dflt = def.u.fs_d.dephault;
        break;
      case PF_Param_CHECKBOX:
        p.kind = ParamKind::Checkbox;
        // Any non-zero default becomes 1, so that dflt is 0 or 1 for checkboxes.
        p.dflt = def.u.bd.dephault ? 1 : 0;
        if (def.u.bd.u.nameptr) p.label = host::utf8FromSjis(def.u.bd.u.nameptr);
        break;
      case PF_Param_POPUP:
        p.kind = ParamKind::Popup;
        p.entries = splitEntries(def.u.pd.u.namesptr);
        p.min = 1, p.max = def.u.pd.num_choices, p.dflt = def.u.pd.dephault;
        break;
      case PF_Param_COLOR:
        p.kind = ParamKind::Colour;
        p.colour = def.u.cd.dephault;
        break;
      case PF_Param_GROUP_START: p.kind = ParamKind::Group; break;
      case PF_Param_GROUP_END: p.kind = ParamKind::GroupEnd; break;
      // Unhandled types are still listed, so no index is missing, but settable() is false for
      // them.
      default: p.kind = ParamKind::Other; break;
    }
    if (p.kind != ParamKind::GroupEnd) p.name = nameOf(def);
    if (p.kind == ParamKind::Group) groups.push_back(p.name);
    // The check lets a group end without a start pass without popping an empty stack.
    if (p.kind == ParamKind::GroupEnd && !groups.empty()) groups.pop_back();
    params.push_back(std::move(p));
  }
  return params;
}

const char* kindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::Slider: return "slider";
    case ParamKind::FloatSlider: return "float slider";
    case ParamKind::Checkbox: return "checkbox";
    case ParamKind::Popup: return "popup";
    case ParamKind::Colour: return "colour";
    case ParamKind::Group: return "group";
    case ParamKind::GroupEnd: return "group end";
    case ParamKind::Other: return "other";
  }
  return "?";
}

std::string floatText(float v) {
  // to_chars without a precision writes the shortest text that reads back the same. It adds no
  // terminator, so the string is cut at r.ptr.
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

std::string colourText(PF_Pixel8 c) {
  // Exactly "#", six digits and the terminator. Two digits per channel are kept even for small
  // values: 255, 128, 0 gives "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

std::string rangeText(const ParamInfo& p) {
  switch (p.kind) {
    // Cast to an integer first, since to_string on a double would give "10.000000" for 10.
    case ParamKind::Slider: return std::to_string(static_cast<long long>(p.min)) + " .. " + std::to_string(static_cast<long long>(p.max));
    // Narrowed back to float, because the double made from a float 0.1 would print its extra
    // digits.
    case ParamKind::FloatSlider: return floatText(static_cast<float>(p.min)) + " .. " + floatText(static_cast<float>(p.max));
    case ParamKind::Checkbox: return p.label.empty() ? "on/off" : "on/off (" + p.label + ")";
    case ParamKind::Popup: {
      std::string s;
      // Numbered from 1, as the values are: entries Off and On give "1=Off 2=On".
      for (std::size_t i = 0; i < p.entries.size(); ++i) s += (i ? " " : "") + std::to_string(i + 1) + "=" + p.entries[i];
      return s;
    }
    case ParamKind::Colour: return "#rrggbb or r,g,b";
    default: return "";
  }
}

std::string defaultText(const ParamInfo& p) {
  switch (p.kind) {
    case ParamKind::Slider: return std::to_string(static_cast<long long>(p.dflt));
    case ParamKind::FloatSlider: return floatText(static_cast<float>(p.dflt));
    case ParamKind::Checkbox: return p.dflt != 0 ? "on" : "off";
    case ParamKind::Popup: {
      const auto i = static_cast<std::size_t>(p.dflt);
      // The entry's text is added only when the default points at one; 0 or a number past the last
      // entry is printed alone.
      return std::to_string(i) + (i >= 1 && i <= p.entries.size() ? " (" + p.entries[i - 1] + ")" : "");
    }
    case ParamKind::Colour: return colourText(p.colour);
    default: return "";
  }
}

}  // namespace qz::cli
