/*
 * Turns the text a user wrote for a parameter into a typed value and passes it to the effect.
 * applySettings drives this: it resolves each setting's key to a parameter, and parseValue picks a
 * reader by the parameter's kind. Each reader returns a value the parameter accepts or throws
 * through fail. parseValue fills just the member of ParamValue that belongs to the kind and
 * applyValue reads that same member, so both must be given the same parameter.
 */
#include "cli/effects/param_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/effects/param_keys.h"
#include "cli/error.h"
#include "cli/platform/ascii.h"

namespace qz::cli {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A finite decimal number, locale-independent; a leading '+' is allowed.
bool parseNumber(std::string_view s, double& out) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  // The whole text must be consumed, so "12px" and "0,5" fail; from_chars also reads "inf" and
  // "nan", which isfinite turns away.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool parseWhole(std::string_view s, long long& out) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

[[noreturn]] void fail(const ParamInfo& p, std::string_view text, const std::string& why) {
  throw CliError("bad value '" + std::string(text) + "' for " + p.name + ": " + why);
}

double sliderValue(const ParamInfo& p, std::string_view text) {
  double v = 0;
  const bool whole = p.kind == ParamKind::Slider;
  const std::string range = rangeText(p);
  if (!parseNumber(text, v)) fail(p, text, std::string(whole ? "expects a whole number " : "expects a number ") + range);
  // Wholeness is judged by value, not spelling: "2.0" and "1e1" pass for an integer slider, "2.5"
  // does not.
  if (whole && v != std::floor(v)) fail(p, text, "expects a whole number " + range);
  // A float slider's bounds are 32-bit floats: "0.1" must pass a bound of 0.1f.
  const double check = whole ? v : static_cast<double>(static_cast<float>(v));
  if (check < p.min || check > p.max) fail(p, text, "outside the valid range " + range);
  // With a lower bound of 0.1f, "0.1" passes the rounded check, yet as a double it lies just below
  // 0.100000001490116, so the clamp lifts it to the bound.
  return std::clamp(v, p.min, p.max);
}

bool checkboxValue(const ParamInfo& p, std::string_view text) {
  const std::string_view t = trim(text);
  for (const char* on : {"on", "1", "true"})
    if (equalsIgnoringCase(t, on)) return true;
  for (const char* off : {"off", "0", "false"})
    if (equalsIgnoringCase(t, off)) return false;
  fail(p, text, "expects on/off, 1/0 or true/false");
}

int popupValue(const ParamInfo& p, std::string_view text) {
  const std::string_view t = trim(text);
  long long n = 0;
  const int count = static_cast<int>(p.max);
  // An entry number is tried first, so "3" means entry 3 even where some entry's text is "3". The
  // range is checked before narrowing, as a long long may not fit an int.
  if (parseWhole(t, n)) {
    if (n < 1 || n > count) fail(p, text, "outside the valid range 1 .. " + std::to_string(count) + " (" + rangeText(p) + ")");
    return static_cast<int>(n);
  }
  // A full exact pass runs before the one ignoring case: with entries "add" and "Add", the text
  // "Add" gives 2, not 1. The unary plus makes the lambda a function pointer, so both list
  // elements have one type.
  for (auto eq : {+[](std::string_view a, std::string_view b) { return a == b; }, &equalsIgnoringCase})
    for (std::size_t i = 0; i < p.entries.size() && static_cast<int>(i) < count; ++i)
      if (eq(p.entries[i], t)) return static_cast<int>(i) + 1;
  fail(p, text, "expects an entry number or text: " + rangeText(p));
}

PF_Pixel8 colourValue(const ParamInfo& p, std::string_view text) {
  const std::string_view t = trim(text);
  const std::string expected = "expects a colour as #rrggbb or r,g,b";
  if (!t.empty() && t.front() == '#') {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), value, 16);
    // Seven characters are the '#' and six digits, so "#fff" is refused; "#00ff80" gives 0, 255,
    // 128.
    if (t.size() != 7 || ec != std::errc() || end != t.data() + t.size()) fail(p, text, expected);
    return {255, A_u_char(value >> 16), A_u_char((value >> 8) & 0xFF), A_u_char(value & 0xFF)};
  }
  long long c[3];
  std::string_view rest = t;
  for (int i = 0; i < 3; ++i) {
    const auto comma = rest.find(',');
    // The first two channels need a comma after them and the third must have none, so "1,2" and
    // "1,2,3,4" both fail. c[i] is read only once parseWhole has filled it.
    if ((i < 2) == (comma == std::string_view::npos) || !parseWhole(rest.substr(0, comma), c[i])) fail(p, text, expected);
    if (c[i] < 0 || c[i] > 255) fail(p, text, "channel " + std::to_string(c[i]) + " is outside the valid range 0 .. 255");
    if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  }
  return {255, A_u_char(c[0]), A_u_char(c[1]), A_u_char(c[2])};
}

}  // namespace

ParamValue parseValue(const ParamInfo& p, std::string_view text) {
  ParamValue v;
  switch (p.kind) {
    case ParamKind::Slider:
    case ParamKind::FloatSlider: v.number = sliderValue(p, text); break;
    case ParamKind::Checkbox: v.on = checkboxValue(p, text); break;
    case ParamKind::Popup: v.entry = popupValue(p, text); break;
    case ParamKind::Colour: v.colour = colourValue(p, text); break;
    default: throw CliError("parameter " + std::to_string(p.index) + " (" + p.name + ") takes no value");
  }
  return v;
}

void applyValue(host::EffectInstance& effect, const ParamInfo& p, const ParamValue& v) {
  switch (p.kind) {
    case ParamKind::Slider:
    case ParamKind::FloatSlider: effect.setSlider(p.index, v.number); break;
    case ParamKind::Checkbox: effect.setCheckbox(p.index, v.on); break;
    case ParamKind::Popup: effect.setPopup(p.index, v.entry); break;
    case ParamKind::Colour: effect.setColor(p.index, v.colour); break;
    default: throw CliError("parameter " + std::to_string(p.index) + " takes no value");
  }
}

ParamValue defaultValue(const ParamInfo& p) {
  ParamValue v;
  v.number = p.dflt;
  v.on = p.dflt != 0;
  v.entry = static_cast<int>(p.dflt);
  v.colour = p.colour;
  return v;
}

// Each setting is applied before the next is parsed, so those ahead of a bad one have already
// reached the effect when CliError is thrown.
void applySettings(host::EffectInstance& effect, const std::vector<ParamInfo>& params,
                   const std::vector<std::string>& settings) {
  for (const std::string& text : settings) {
    const Setting s = parseSetting(text);
    const ParamInfo& p = resolveKey(params, s.key);
    applyValue(effect, p, parseValue(p, s.value));
  }
}

}  // namespace qz::cli
