/*
 * Holds the parameters a plug-in declared against the description embedded in it and throws
 * HostError at the first difference. The count is compared first, then each described parameter
 * goes through compare(), which checks kind, id and name before the fields of that kind.
 * Comparison carries the effect, the described parameter and the language, so that one place picks
 * the texts and words the error.
 */
#include "host/declared_check.h"

#include <cstring>
#include <sstream>

#include "frame/name_language.h"
#include "frame/param_description.h"
#include "host/text.h"

namespace qz::host {
namespace {

// Brings the described entries into the single string a popup declares: "Off" and "On" become
// "Off|On".
std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : "|") + e;
  return out;
}

// Declared text as people read it: bytes that are no code page 932 text show
// as U+FFFD, so they compare unequal to the description's name.
std::string decoded(const char* bytes, std::size_t size) { return utf8FromSjis(std::string_view(bytes, size)); }

// Keeps references only, so it must not outlive the effect or the described parameter.
class Comparison {
 public:
  Comparison(const EffectInstance& effect, const DescribedParam& d, bool japanese)
      : effect_(effect), d_(d), japanese_(japanese) {}

  // Both values are compared and printed as they come, so callers first convert them to types that
  // do both properly.
  template <class A, class B>
  void same(const char* what, const A& declared, const B& described) const {
    if (declared == described) return;
    std::ostringstream s;
    s << effect_.plugin().file().filename().string() << ": parameter " << d_.index << " ("
      << (japanese_ ? d_.name.ja : d_.name.en) << ") declares " << what << " " << declared
      << " but its description says " << described << ": the description is stale";
    throw HostError(s.str());
  }
  const std::string& pick(const Bilingual& b) const { return japanese_ ? b.ja : b.en; }
  const std::vector<std::string>& entries() const { return japanese_ ? d_.entriesJa : d_.entriesEn; }

 private:
  const EffectInstance& effect_;
  const DescribedParam& d_;
  bool japanese_;
};

// Channels become numbers here, as an 8-bit channel sent to a stream would print as a character.
// Alpha comes first: opaque red reads (255, 255, 0, 0).
std::string colourText(const PF_Pixel8& c) {
  return "(" + std::to_string(c.alpha) + ", " + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
         std::to_string(c.blue) + ")";
}

void compare(const Comparison& c, const PF_ParamDef& def, const DescribedParam& d) {
  // Must come first: def.u is a union, and the switch below picks its member by the described
  // kind, which is the declared one only once this has passed.
  c.same("the kind", std::string(paramKindName(def.param_type)), std::string(paramKindName(d.kind)));
  c.same("the id", def.uu.id, d.index);
  // The length is bounded by the array, as a name that fills it need not end in a zero. The end of
  // a group must be declared without a name, whatever the description calls it.
  c.same("the name", decoded(def.name, strnlen(def.name, sizeof def.name)),
         d.kind == PF_Param_GROUP_END ? std::string() : c.pick(d.name));
  switch (d.kind) {
    case PF_Param_SLIDER: {
      const auto& s = def.u.sd;
      c.same("the valid minimum", double(s.valid_min), d.validMin);
      c.same("the valid maximum", double(s.valid_max), d.validMax);
      c.same("the slider minimum", double(s.slider_min), d.sliderMin);
      c.same("the slider maximum", double(s.slider_max), d.sliderMax);
      c.same("the value", double(s.value), d.dflt);
      c.same("the default", double(s.dephault), d.dflt);
      break;
    }
    case PF_Param_FLOAT_SLIDER: {
      const auto& s = def.u.fs_d;
      // The description holds doubles while these fields are single precision, so the described
      // side is narrowed first. Unnarrowed, a limit of 0.1 would never match, since 0.1f widened
      // to double is not 0.1. The value is compared without narrowing.
      c.same("the valid minimum", s.valid_min, static_cast<PF_FpShort>(d.validMin));
      c.same("the valid maximum", s.valid_max, static_cast<PF_FpShort>(d.validMax));
      c.same("the slider minimum", s.slider_min, static_cast<PF_FpShort>(d.sliderMin));
      c.same("the slider maximum", s.slider_max, static_cast<PF_FpShort>(d.sliderMax));
      c.same("the value", s.value, d.dflt);
      c.same("the default", s.dephault, static_cast<PF_FpShort>(d.dflt));
      c.same("the precision", int(s.precision), d.precision);
      break;
    }
    case PF_Param_CHECKBOX: {
      const char* label = def.u.bd.u.nameptr;
      // A null label counts as an empty one and matches a description without a label.
      c.same("the label", label ? decoded(label, std::strlen(label)) : std::string(), c.pick(d.label));
      c.same("the value", double(def.u.bd.value), d.dflt);
      c.same("the default", double(def.u.bd.dephault), d.dflt);
      break;
    }
    case PF_Param_COLOR:
      c.same("the value", colourText(def.u.cd.value), colourText(d.colour));
      c.same("the default", colourText(def.u.cd.dephault), colourText(d.colour));
      break;
    case PF_Param_POPUP: {
      const char* names = def.u.pd.u.namesptr;
      c.same("the entries", names ? decoded(names, std::strlen(names)) : std::string(), joined(c.entries()));
      // The count is a field apart from the string and could disagree with it: "Off|On" must come
      // with 2.
      c.same("the number of entries", int(def.u.pd.num_choices), int(c.entries().size()));
      c.same("the value", double(def.u.pd.value), d.dflt);
      c.same("the default", double(def.u.pd.dephault), d.dflt);
      break;
    }
    // Other kinds are held to their kind, id and name alone.
    default: break;
  }
}

}  // namespace

void checkDeclaredParams(const EffectInstance& effect) {
  const ParamDescription& description = effect.plugin().paramDescription();
  const std::string file = effect.plugin().file().filename().string();
  // The input layer is counted among the instance's parameters but not in the description: 4 here
  // means 3 declared.
  const int declared = effect.paramCount() - 1;
  if (declared != static_cast<int>(description.params.size()))
    throw HostError(file + ": parameter setup declares " + std::to_string(declared) + " parameters but its description " +
                    std::to_string(description.params.size()) + ": the description is stale");
  const bool japanese = hostNameLanguage() == NameLanguage::Japanese;
  for (const DescribedParam& d : description.params)
    compare(Comparison(effect, d, japanese), effect.param(d.index), d);
}

}  // namespace qz::host
