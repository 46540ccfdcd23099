/*
 * Reads presets from JSON into chain links and writes effects back out as JSON. readPresets
 * expands each link that stands for a preset through readPreset, which loads the text within a
 * size limit, and parsePreset, which turns each object into a link with linkOf. Values become the
 * text --set would take, so their ranges and the existence of keys are left to later steps. On the
 * way out, defaultsPreset gathers entries and presetText writes them with jsonOf, in forms
 * valueText can read back.
 */
#include "cli/effects/preset.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/effects/param_keys.h"
#include "cli/error.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {
namespace {

using Json = nlohmann::ordered_json;

// Far more than a preset needs; a deeper file is no preset, and the bound
// keeps the parser's work proportional to the text.
constexpr int kDeepest = 8;
constexpr std::uintmax_t kLargestFile = 4u << 20;
constexpr const char* kStandardInput = "-";

std::string shortest(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// The --set text a JSON value stands for.
std::string valueText(const Json& v, const std::string& where) {
  switch (v.type()) {
    case Json::value_t::string: return v.get<std::string>();
    case Json::value_t::boolean: return v.get<bool>() ? "on" : "off";
    case Json::value_t::number_integer: return std::to_string(v.get<long long>());
    case Json::value_t::number_unsigned: return std::to_string(v.get<unsigned long long>());
    case Json::value_t::number_float: return shortest(v.get<double>());
    case Json::value_t::array:
      // [255, 0, 0] becomes "255,0,0". Only the form is checked; a channel of 300 passes here and
      // is refused by parseValue.
      if (v.size() == 3 && v[0].is_number_integer() && v[1].is_number_integer() && v[2].is_number_integer())
        return std::to_string(v[0].get<long long>()) + "," + std::to_string(v[1].get<long long>()) + "," +
               std::to_string(v[2].get<long long>());
      break;
    default: break;
  }
  throw CliError(where + ": expects a number, text, true/false or [r, g, b]");
}

void checkFormat(const Json& object, const std::string& at) {
  const auto format = object.find("format");
  if (format == object.end()) return;  // written before presets said their format
  if (!format->is_number_integer() || format->get<long long>() < 0)
    throw CliError(at + ": \"format\" must be a whole number");
  if (format->get<long long>() > kPresetFormat)
    throw CliError(at + ": format " + std::to_string(format->get<long long>()) + " comes from a newer qzfx; this one reads up to " +
                   std::to_string(kPresetFormat));
}

ChainLink linkOf(const Json& object, const std::string& file, std::size_t index, bool inArray) {
  const std::string at = "preset " + file + (inArray ? " (entry " + std::to_string(index + 1) + ")" : "");
  if (!object.is_object()) throw CliError(at + ": expects an object with \"effect\" and \"settings\"");
  // The format is checked before the members, so a preset in a newer format is reported as such
  // and not as holding an unknown member.
  checkFormat(object, at);
  ChainLink link;
  const auto effect = object.find("effect");
  if (effect == object.end() || !effect->is_string() || effect->get<std::string>().empty())
    throw CliError(at + ": \"effect\" must name an effect");
  link.effect = effect->get<std::string>();
  link.preset = file;
  // An unknown member is an error, so a misspelt "setings" can't pass as a preset without
  // settings.
  for (const auto& [key, value] : object.items())
    if (key != "effect" && key != "settings" && key != "format")
      throw CliError(at + ": effect " + link.effect + ": unknown member '" + key +
                     "' (a preset holds \"format\", \"effect\" and \"settings\")");
  const auto settings = object.find("settings");
  if (settings == object.end()) return link;
  if (!settings->is_object()) throw CliError(at + ": effect " + link.effect + ": \"settings\" must be an object");
  // ordered_json keeps the file's order, which counts because the later of two settings for one
  // parameter wins.
  for (const auto& [key, value] : settings->items()) {
    const std::string where = "preset " + file + ": effect " + link.effect + ", key '" + key + "'";
    if (key.empty()) throw CliError(where + ": an empty key");
    link.settings.push_back({key, valueText(value, where), file});
  }
  return link;
}

// At most kLargestFile bytes: a larger file is no preset, wherever it comes from.
std::string readText(std::istream& in, const std::string& file) {
  std::string text;
  char block[1 << 16];
  // The last read comes up short and sets failbit, yet its bytes still count, hence gcount. A
  // 70000-byte file arrives as 65536 and then 4464 bytes.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    text.append(block, static_cast<std::size_t>(in.gcount()));
    // Checked per block, so an endless standard input stops soon after the limit instead of
    // filling memory.
    if (text.size() > kLargestFile) throw CliError("cannot read preset " + file + ": too large for a preset");
  }
  if (in.bad()) throw CliError("cannot read preset " + file);
  return text;
}

Json jsonOf(const PresetEffect::Entry& e) {
  switch (e.kind) {
    case ParamKind::Slider: return static_cast<long long>(e.value.number);
    case ParamKind::FloatSlider: return e.value.number;
    case ParamKind::Checkbox: return e.value.on ? "on" : "off";
    case ParamKind::Popup: return e.value.entry;
    case ParamKind::Colour: return colourText(e.value.colour);
    default: return nullptr;
  }
}

}  // namespace

Chain parsePreset(std::string_view text, const std::string& file) {
  Json json;
  try {
    json = Json::parse(text.begin(), text.end(), [&](int depth, Json::parse_event_t, Json&) {
      // CliError is not a Json::exception, so it passes the handler below and keeps its own
      // message.
      if (depth > kDeepest) throw CliError("preset " + file + ": nested deeper than any preset");
      return true;
    });
  } catch (const Json::exception& e) {
    std::string why = e.what();
    if (const auto bracket = why.find("] "); why.rfind("[json.", 0) == 0 && bracket != std::string::npos)
      why.erase(0, bracket + 2);
    throw CliError("preset " + file + " is not valid JSON: " + why);
  }
  Chain links;
  if (json.is_array()) {
    for (std::size_t i = 0; i < json.size(); ++i) links.push_back(linkOf(json[i], file, i, true));
    // A returned chain therefore holds at least one link, which readPresets relies on when it
    // calls read.back().
    if (links.empty()) throw CliError("preset " + file + " names no effect");
  } else {
    links.push_back(linkOf(json, file, 0, false));
  }
  return links;
}

Chain readPreset(const std::string& file) {
  if (file == kStandardInput) return parsePreset(readText(std::cin, "from standard input"), "(standard input)");
  const std::filesystem::path path = pathFromUtf8(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw CliError("cannot read preset " + file + ": no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CliError("cannot read preset " + file);
  return parsePreset(readText(in, file), file);
}

Chain readPresets(const Chain& chain) {
  Chain read;
  for (const ChainLink& link : chain) {
    if (link.standsForPreset()) {
      for (ChainLink& l : readPreset(link.preset)) read.push_back(std::move(l));
    } else {
      read.push_back({link.effect, link.preset, {}});
    }
    // Added last so that the link's own settings win over the preset's. A preset of effects A and
    // B with "2=on" beside it gives that setting to B alone. An ordinary link was pushed without
    // settings and gets them here.
    read.back().settings.insert(read.back().settings.end(), link.settings.begin(), link.settings.end());
  }
  return read;
}

std::string presetText(const std::vector<PresetEffect>& effects) {
  Json all = Json::array();
  for (const PresetEffect& effect : effects) {
    Json settings = Json::object();
    for (const PresetEffect::Entry& e : effect.settings) settings[e.key] = jsonOf(e);
    Json preset = Json::object();
    preset["format"] = kPresetFormat;
    preset["effect"] = effect.effect;
    preset["settings"] = std::move(settings);
    all.push_back(std::move(preset));
  }
  const Json& written = all.size() == 1 ? all[0] : all;
  // Non-ASCII names stay readable UTF-8 rather than escapes, and the replace handler writes U+FFFD
  // for invalid bytes where dump would otherwise throw.
  return written.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

PresetEffect defaultsPreset(const std::string& effect, const std::vector<ParamInfo>& params) {
  PresetEffect preset{effect, {}};
  for (const ParamInfo& p : params) {
    if (!p.settable()) continue;
    ParamValue v = defaultValue(p);
    if (p.kind == ParamKind::FloatSlider) {
      // The float's shortest text, so 0.1f reads back as 0.1 rather than 0.100000001490116.
      const std::string text = floatText(static_cast<float>(p.dflt));
      std::from_chars(text.data(), text.data() + text.size(), v.number);
    }
    preset.settings.push_back({keyOf(params, p), p.kind, v});
  }
  return preset;
}

}  // namespace qz::cli
