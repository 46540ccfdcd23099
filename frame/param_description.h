// The description of an effect's parameters that the build embeds in its
// plug-in (cmake/params_gen.cpp), for qzfx, the handbook and the host's check
// of what the plug-in declares. JSON in UTF-8, one line per table entry:
//
//   {"format": "qz-param-description", "version": 1, "effect": "QZ_Blur_01_",
//    "params": [
//     {"index": 1, "kind": "float slider", "group": 0,
//      "name": {"ja": "ブラーサイズ", "en": "Blur size (px)"},
//      "valid": [0, 255], "slider": [0, 255], "default": 0, "precision": 1,
//      "about": {"ja": "…", "en": "…"}},
//     …]}
//
// index: the host's parameter index (and id). kind: "slider", "float slider",
// "checkbox", "colour", "popup", "group" or "group end". group: the index of
// the group the entry lies in, 0 for none (a group end lies in the group it
// closes). name and about: absent on a group end. By kind: sliders "valid",
// "slider" and "default", float sliders also "precision"; checkboxes "label"
// ({"ja", "en"}) and "default" (0 or 1); colours "default" ([red, green,
// blue], alpha always 255); popups "entries" ({"ja": [...], "en": [...]}) and
// "default" (1-based entry number).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frame/params.h"

namespace qz {

inline constexpr std::string_view kParamDescriptionFormat = "qz-param-description";
inline constexpr int kParamDescriptionVersion = 1;

// The kinds a table declares, and their names in the description.
inline constexpr PF_ParamType kDescribedKinds[] = {PF_Param_SLIDER, PF_Param_FLOAT_SLIDER, PF_Param_CHECKBOX,
                                                   PF_Param_COLOR,  PF_Param_POPUP,        PF_Param_GROUP_START,
                                                   PF_Param_GROUP_END};
inline const char* paramKindName(PF_ParamType kind) {
  switch (kind) {
    case PF_Param_SLIDER: return "slider";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "colour";
    case PF_Param_POPUP: return "popup";
    case PF_Param_GROUP_START: return "group";
    case PF_Param_GROUP_END: return "group end";
    default: return "other";
  }
}

namespace param_description_detail {

inline void quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The shortest text that reads back as the same double; whole numbers without
// an exponent.
inline void number(std::string& out, double v) {
  char text[32];
  if (std::trunc(v) == v && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    out += text;
    return;
  }
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

inline std::string utf8Of(std::string_view sjisBytes) {
  std::string text;
  return utf8FromSjis(sjisBytes, text) ? text : std::string("\xEF\xBF\xBD");  // U+FFFD
}

// {"ja": …, "en": …} with the Japanese given as code page 932 bytes.
inline void bilingual(std::string& out, std::string_view key, std::string_view japaneseSjis, std::string_view english) {
  out += ", ";
  quoted(out, key);
  out += ": {\"ja\": ";
  quoted(out, utf8Of(japaneseSjis));
  out += ", \"en\": ";
  quoted(out, english);
  out += '}';
}

inline void entry(std::string& out, const ParamEntry& e, int index, int group) {
  out += "  {\"index\": " + std::to_string(index) + ", \"kind\": \"" + paramKindName(e.kind) +
         "\", \"group\": " + std::to_string(group);
  if (e.kind != PF_Param_GROUP_END)
    bilingual(out, "name", nameText(e.names.japanese), nameText(e.names.english));
  auto pair = [&](const char* key, Range r) {
    out += std::string(", \"") + key + "\": [";
    number(out, r.min);
    out += ", ";
    number(out, r.max);
    out += ']';
  };
  auto dflt = [&](double v) {
    out += ", \"default\": ";
    number(out, v);
  };
  switch (e.kind) {
    case PF_Param_SLIDER:
    case PF_Param_FLOAT_SLIDER:
      pair("valid", e.valid), pair("slider", e.slider), dflt(e.dflt);
      if (e.kind == PF_Param_FLOAT_SLIDER) out += ", \"precision\": 1";
      break;
    case PF_Param_CHECKBOX:
      bilingual(out, "label", e.text ? e.text : "", e.englishText ? e.englishText : "");
      dflt(e.dflt);
      break;
    case PF_Param_COLOR:
      out += ", \"default\": [" + std::to_string(e.colour.red) + ", " + std::to_string(e.colour.green) + ", " +
             std::to_string(e.colour.blue) + "]";
      break;
    case PF_Param_POPUP: {
      auto list = [&](const char* lang, const char* joined, bool sjis) {
        out += std::string("\"") + lang + "\": [";
        const char* separator = "";
        for (const auto& item : popupEntries(joined)) {
          out += separator;
          quoted(out, sjis ? utf8Of(item) : std::string(item));
          separator = ", ";
        }
        out += ']';
      };
      out += ", \"entries\": {";
      list("ja", e.text, true);
      out += ", ";
      list("en", e.englishText, false);
      out += '}';
      dflt(e.dflt);
      break;
    }
    default: break;
  }
  if (e.kind != PF_Param_GROUP_END) {
    out += ", \"about\": {\"ja\": ";
    quoted(out, e.aboutJapanese ? e.aboutJapanese : "");
    out += ", \"en\": ";
    quoted(out, e.aboutEnglish ? e.aboutEnglish : "");
    out += '}';
  }
  out += '}';
}

}  // namespace param_description_detail

// The description of a table; `effectName` is the effect's match name. Its
// length is even, so that a Windows resource script can hold it as words.
template <class Rec, std::size_t Capacity>
std::string describeParams(const ParamTable<Rec, Capacity>& table, std::string_view effectName) {
  using namespace param_description_detail;
  std::string out = "{\"format\": ";
  quoted(out, kParamDescriptionFormat);
  out += ", \"version\": " + std::to_string(kParamDescriptionVersion) + ", \"effect\": ";
  quoted(out, effectName);
  out += ",\n \"params\": [\n";
  std::vector<int> open;  // the groups around the entry, innermost last
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ParamEntry& e = table[i];
    const int index = static_cast<int>(i) + 1;
    entry(out, e, index, open.empty() ? 0 : open.back());
    if (e.kind == PF_Param_GROUP_START) open.push_back(index);
    if (e.kind == PF_Param_GROUP_END && !open.empty()) open.pop_back();
    out += i + 1 < table.size() ? ",\n" : "\n";
  }
  out += "]}\n";
  if (out.size() % 2) out += '\n';
  return out;
}

}  // namespace qz
