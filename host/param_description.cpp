/*
 * Turns the embedded JSON into a ParamDescription and stops at the first fault by throwing.
 * parseParamDescription checks the top level, then passes each element of "params" to entry
 * together with the entries accepted so far, which is how a group reference can be checked in a
 * single pass. The small readers above them each check one JSON shape and take a where text that
 * names the place in the error message.
 */
#include "host/param_description.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "frame/param_description.h"

namespace qz::host {
namespace {

using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& what) { throw DescriptionError("parameter description: " + what); }

// The result refers into object, so it lives no longer than the parsed document.
const Json& member(const Json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) fail(where + " has no \"" + key + "\"");
  return *it;
}

std::string text(const Json& v, const std::string& where) {
  if (!v.is_string()) fail(where + " is not text");
  return v.get<std::string>();
}

double number(const Json& v, const std::string& where) {
  // The type test comes first because get<double> throws the JSON library's own exception on a
  // value such as text.
  if (!v.is_number() || !std::isfinite(v.get<double>())) fail(where + " is not a number");
  return v.get<double>();
}

int whole(const Json& v, const std::string& where, long long lo, long long hi) {
  // A number written as 3.0 is stored as floating point and is refused here, as are true and
  // false.
  if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
    fail(where + " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(v.get<long long>());
}

Bilingual bilingual(const Json& object, const char* key, const std::string& where) {
  const Json& v = member(object, key, where);
  const std::string at = where + " \"" + key + "\"";
  if (!v.is_object()) fail(at + " is not an object");
  return {text(member(v, "ja", at), at + " ja"), text(member(v, "en", at), at + " en")};
}

void range(const Json& object, const char* key, const std::string& where, double& min, double& max) {
  const Json& v = member(object, key, where);
  const std::string at = where + " \"" + key + "\"";
  if (!v.is_array() || v.size() != 2) fail(at + " is not a pair");
  min = number(v[0], at), max = number(v[1], at);
  // Equal ends pass, so a range may hold a single value.
  if (min > max) fail(at + " runs backwards");
}

std::vector<std::string> list(const Json& v, const std::string& where) {
  // Refusing an empty list also means a popup has at least one entry for its default to name.
  if (!v.is_array() || v.empty()) fail(where + " is not a list of entries");
  std::vector<std::string> out;
  for (const Json& item : v) out.push_back(text(item, where));
  return out;
}

PF_ParamType kindOf(const std::string& name, const std::string& where) {
  for (const PF_ParamType kind : kDescribedKinds)
    if (name == paramKindName(kind)) return kind;
  // fail does not return, so this path needs no return value.
  fail(where + " has the unknown kind '" + name + "'");
}

DescribedParam entry(const Json& e, int index, const std::vector<DescribedParam>& before) {
  const std::string where = "entry " + std::to_string(index);
  if (!e.is_object()) fail(where + " is not an object");
  DescribedParam p;
  // The expected index serves as both bounds: the third entry must say 3.
  p.index = whole(member(e, "index", where), where + " index", index, index);
  p.kind = kindOf(text(member(e, "kind", where), where + " kind"), where);
  // A group has to come earlier in the list. Entry 4 with group 2 looks at before[1]; group 0
  // means no group and skips the lookup.
  p.group = whole(member(e, "group", where), where + " group", 0, index - 1);
  if (p.group && before[static_cast<std::size_t>(p.group - 1)].kind != PF_Param_GROUP_START)
    fail(where + " lies in entry " + std::to_string(p.group) + ", which is no group");
  // A group end carries just index, kind and group; its other fields keep their defaults.
  if (p.kind == PF_Param_GROUP_END) return p;
  p.name = bilingual(e, "name", where);
  p.about = bilingual(e, "about", where);
  // Null for a group start, which has no default. The cases below that dereference it handle other
  // kinds.
  const Json* dflt = p.kind == PF_Param_GROUP_START ? nullptr : &member(e, "default", where);
  switch (p.kind) {
    case PF_Param_SLIDER:
    case PF_Param_FLOAT_SLIDER:
      range(e, "valid", where, p.validMin, p.validMax);
      range(e, "slider", where, p.sliderMin, p.sliderMax);
      p.dflt = number(*dflt, where + " default");
      // Integer sliders are kept as doubles, so wholeness and size are tested here: 2.5 fails, and
      // so does -2147483648, as the limit is symmetric.
      if (p.kind == PF_Param_SLIDER)
        for (double v : {p.validMin, p.validMax, p.sliderMin, p.sliderMax, p.dflt})
          if (std::trunc(v) != v || std::fabs(v) > 2147483647.0) fail(where + ": an integer slider holds " + std::to_string(v));
      if (p.kind == PF_Param_FLOAT_SLIDER) p.precision = whole(member(e, "precision", where), where + " precision", 0, 6);
      break;
    case PF_Param_CHECKBOX:
      p.label = bilingual(e, "label", where);
      p.dflt = whole(*dflt, where + " default", 0, 1);
      break;
    case PF_Param_COLOR: {
      if (!dflt->is_array() || dflt->size() != 3) fail(where + " default is not a colour");
      const std::string at = where + " default";
      // The JSON holds red, green and blue; the leading 255 is the alpha.
      p.colour = {255, static_cast<A_u_char>(whole((*dflt)[0], at, 0, 255)),
                  static_cast<A_u_char>(whole((*dflt)[1], at, 0, 255)),
                  static_cast<A_u_char>(whole((*dflt)[2], at, 0, 255))};
      break;
    }
    case PF_Param_POPUP: {
      const Json& entries = member(e, "entries", where);
      if (!entries.is_object()) fail(where + " entries are not an object");
      p.entriesJa = list(member(entries, "ja", where + " entries"), where + " entries ja");
      p.entriesEn = list(member(entries, "en", where + " entries"), where + " entries en");
      if (p.entriesJa.size() != p.entriesEn.size()) fail(where + " has Japanese and English entries of different counts");
      // Popup entries count from 1, so with three entries the default may be 1, 2 or 3.
      p.dflt = whole(*dflt, where + " default", 1, static_cast<long long>(p.entriesJa.size()));
      break;
    }
    default: break;
  }
  return p;
}

}  // namespace

ParamDescription parseParamDescription(std::span<const std::uint8_t> bytes) {
  // The final false turns parse exceptions off; malformed text then gives a discarded value,
  // reported below as a DescriptionError.
  const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded()) fail("not valid JSON");
  if (!doc.is_object()) fail("not a JSON object");
  if (text(member(doc, "format", "the description"), "format") != kParamDescriptionFormat) fail("not of the format '" + std::string(kParamDescriptionFormat) + "'");
  whole(member(doc, "version", "the description"), "version", kParamDescriptionVersion, kParamDescriptionVersion);
  ParamDescription d;
  d.effect = text(member(doc, "effect", "the description"), "effect");
  const Json& params = member(doc, "params", "the description");
  if (!params.is_array()) fail("\"params\" is not a list");
  // The index comes from the size before the append, so the first entry gets 1. entry has returned
  // before push_back can move the vector it reads.
  for (const Json& e : params) d.params.push_back(entry(e, static_cast<int>(d.params.size()) + 1, d.params));
  return d;
}

}  // namespace qz::host
