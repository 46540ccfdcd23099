#include "cli/effects/preset.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/error.h"
#include "cli/effects/param_keys.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {
namespace {

using Json = nlohmann::ordered_json;

// Far more than a preset needs; a deeper file is no preset, and the bound
// keeps the parser's work proportional to the text.
constexpr int kDeepest = 8;
constexpr std::uintmax_t kLargestFile = 4u << 20;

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
      if (v.size() == 3 && v[0].is_number_integer() && v[1].is_number_integer() && v[2].is_number_integer())
        return std::to_string(v[0].get<long long>()) + "," + std::to_string(v[1].get<long long>()) + "," +
               std::to_string(v[2].get<long long>());
      break;
    default: break;
  }
  throw CliError(where + ": expects a number, text, true/false or [r, g, b]");
}

ChainStep stepOf(const Json& object, const std::string& file, std::size_t index, bool inArray) {
  const std::string at = "preset " + file + (inArray ? " (entry " + std::to_string(index + 1) + ")" : "");
  if (!object.is_object()) throw CliError(at + ": expects an object with \"effect\" and \"settings\"");
  ChainStep step;
  const auto effect = object.find("effect");
  if (effect == object.end() || !effect->is_string() || effect->get<std::string>().empty())
    throw CliError(at + ": \"effect\" must name an effect");
  step.effect = effect->get<std::string>();
  step.preset = file;
  for (const auto& [key, value] : object.items())
    if (key != "effect" && key != "settings")
      throw CliError(at + ": effect " + step.effect + ": unknown member '" + key + "' (a preset holds \"effect\" and \"settings\")");
  const auto settings = object.find("settings");
  if (settings == object.end()) return step;
  if (!settings->is_object()) throw CliError(at + ": effect " + step.effect + ": \"settings\" must be an object");
  for (const auto& [key, value] : settings->items()) {
    const std::string where = "preset " + file + ": effect " + step.effect + ", key '" + key + "'";
    if (key.empty()) throw CliError(where + ": an empty key");
    step.settings.push_back({key, valueText(value, where), file});
  }
  return step;
}

}  // namespace

std::vector<ChainStep> parsePreset(std::string_view text, const std::string& file) {
  Json json;
  try {
    json = Json::parse(text.begin(), text.end(), [&](int depth, Json::parse_event_t, Json&) {
      if (depth > kDeepest) throw CliError("preset " + file + ": nested deeper than any preset");
      return true;
    });
  } catch (const Json::exception& e) {
    std::string why = e.what();
    if (const auto bracket = why.find("] "); why.rfind("[json.", 0) == 0 && bracket != std::string::npos)
      why.erase(0, bracket + 2);
    throw CliError("preset " + file + " is not valid JSON: " + why);
  }
  std::vector<ChainStep> steps;
  if (json.is_array()) {
    for (std::size_t i = 0; i < json.size(); ++i) steps.push_back(stepOf(json[i], file, i, true));
    if (steps.empty()) throw CliError("preset " + file + " names no effect");
  } else {
    steps.push_back(stepOf(json, file, 0, false));
  }
  return steps;
}

std::vector<ChainStep> readPreset(const std::string& file) {
  const std::filesystem::path path = pathFromUtf8(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw CliError("cannot read preset " + file + ": no such file");
  if (std::filesystem::file_size(path, ec) > kLargestFile) throw CliError("cannot read preset " + file + ": too large for a preset");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw CliError("cannot read preset " + file);
  return parsePreset(text.str(), file);
}

std::string presetText(const std::string& effect, const std::vector<ParamInfo>& params) {
  Json settings = Json::object();
  for (const ParamInfo& p : params) {
    if (!p.settable()) continue;
    const std::string key = keyOf(params, p);
    switch (p.kind) {
      case ParamKind::Slider: settings[key] = static_cast<long long>(p.dflt); break;
      case ParamKind::FloatSlider: {
        // The float's shortest text, so 0.1f reads back as 0.1 rather than 0.100000001490116.
        const std::string text = floatText(static_cast<float>(p.dflt));
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        settings[key] = v;
        break;
      }
      case ParamKind::Checkbox: settings[key] = p.dflt != 0 ? "on" : "off"; break;
      case ParamKind::Popup: settings[key] = static_cast<long long>(p.dflt); break;
      case ParamKind::Colour: settings[key] = colourText(p.colour); break;
      default: break;
    }
  }
  Json preset = Json::object();
  preset["effect"] = effect;
  preset["settings"] = std::move(settings);
  return preset.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace qz::cli
