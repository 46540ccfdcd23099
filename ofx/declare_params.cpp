/*
 * Walks an effect's parameter table once, in order, defines a host parameter for each entry that
 * has an OpenFX type, and fills in the property set the host hands back. paramTypeOf picks the
 * type, and its null marks entries that define nothing; instance.cpp asks the same function, so
 * both sides agree on which entries have a handle. Nesting is kept as a stack of group names, so
 * table order matters: a group must be defined before its members name it as parent.
 */
#include "ofx/declare_params.h"

#include <cmath>
#include <string>

#include "ofx/failure.h"
#include "ofx/param_words.h"
#include "ofx/properties.h"

namespace qz::ofx {
namespace {

// Every float slider of the tables shows one decimal.
constexpr int kDigits = 1;

void declareRanges(Properties& p, const ParamEntry& e, bool integer) {
  // The limits first: setting them resets the slider range.
  if (integer) {
    p.setInt(prop::kParamMin, static_cast<int>(e.valid.min));
    p.setInt(prop::kParamMax, static_cast<int>(e.valid.max));
    p.setInt(prop::kParamDisplayMin, static_cast<int>(e.slider.min));
    p.setInt(prop::kParamDisplayMax, static_cast<int>(e.slider.max));
    p.setInt(prop::kParamDefault, static_cast<int>(e.dflt));
  } else {
    p.setDouble(prop::kParamMin, e.valid.min);
    p.setDouble(prop::kParamMax, e.valid.max);
    p.setDouble(prop::kParamDisplayMin, e.slider.min);
    p.setDouble(prop::kParamDisplayMax, e.slider.max);
    p.setDouble(prop::kParamDefault, e.dflt);
    p.offerInt(prop::kParamDigits, kDigits);
    // One step changes the last digit shown: with kDigits at 1 this is 10^-1 = 0.1.
    p.offerDouble(prop::kParamIncrement, std::pow(10.0, -kDigits));
    p.offerString(prop::kParamDoubleType, value::kDoubleTypePlain);
  }
}

}  // namespace

const char* paramTypeOf(const ParamEntry& entry) {
  switch (entry.kind) {
    case PF_Param_SLIDER: return param_type::kInteger;
    case PF_Param_FLOAT_SLIDER: return param_type::kDouble;
    case PF_Param_CHECKBOX: return param_type::kBoolean;
    case PF_Param_POPUP: return param_type::kChoice;
    // The effects read red, green and blue; a colour's alpha is always full.
    case PF_Param_COLOR: return param_type::kRGB;
    case PF_Param_GROUP_START: return param_type::kGroup;
    // Also catches a kind not listed above, which declareParams then skips without an error.
    default: return nullptr;
  }
}

void declareParams(const Suites& suites, OfxParamSetHandle set, const EffectKind& kind, NameLanguage language) {
  std::vector<std::string> groups;  // the open groups, innermost last
  for (std::size_t i = 0; i < kind.table.size(); ++i) {
    const ParamEntry& e = kind.table[i];
    const char* type = paramTypeOf(e);
    if (!type) {
      // An end with no group open is ignored, since pop_back on an empty vector is undefined.
      if (e.kind == PF_Param_GROUP_END && !groups.empty()) groups.pop_back();
      continue;
    }
    const std::string& name = kind.paramNames[i];
    const ParamWords words = paramWords(e, language);
    OfxPropertySetHandle handle = nullptr;
    require(suites.parameter->paramDefine(set, type, name.c_str(), &handle), "cannot declare a parameter");
    Properties p(*suites.property, handle);
    p.setString(prop::kLabel, words.label);
    p.offerString(prop::kParamScriptName, name);
    if (!words.hint.empty()) p.offerString(prop::kParamHint, words.hint);
    // Read before the switch pushes this entry's own name, so a nested group gets the enclosing
    // group as its parent and not itself.
    if (!groups.empty()) p.setString(prop::kParamParent, groups.back());
    switch (e.kind) {
      case PF_Param_SLIDER: declareRanges(p, e, true); break;
      case PF_Param_FLOAT_SLIDER: declareRanges(p, e, false); break;
      case PF_Param_CHECKBOX: p.setInt(prop::kParamDefault, e.dflt != 0 ? 1 : 0); break;
      case PF_Param_POPUP:
        p.setStrings(prop::kParamChoiceOption, words.options);
        // The table counts popup entries from 1, OpenFX from 0: a table default of 3 becomes
        // option 2.
        p.setInt(prop::kParamDefault, static_cast<int>(e.dflt) - 1);
        break;
      case PF_Param_COLOR:
        // Channels of 0 ... 255 become 0 ... 1: 51 is declared as 0.2, 255 as 1.0.
        p.setDouble(prop::kParamDefault, e.colour.red / 255.0, 0);
        p.setDouble(prop::kParamDefault, e.colour.green / 255.0, 1);
        p.setDouble(prop::kParamDefault, e.colour.blue / 255.0, 2);
        break;
      case PF_Param_GROUP_START:
        // Every group of the tables starts folded.
        p.offerInt(prop::kParamGroupOpen, 0);
        groups.push_back(name);
        break;
      default: break;
    }
  }
}

}  // namespace qz::ofx
