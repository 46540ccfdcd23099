// Any text as a parameter value: the first byte picks one of a few fixed
// parameters (sliders, checkbox, popups, colour), the rest is the value. It
// parses to a value the parameter accepts or throws CliError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/error.h"
#include "cli/effects/param_values.h"
#include "fuzz/fuzz_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<qz::cli::ParamInfo> params = qz::fuzz::sampleParams();
  static const std::vector<const qz::cli::ParamInfo*> settable = [] {
    std::vector<const qz::cli::ParamInfo*> s;
    for (const auto& p : params)
      if (p.settable()) s.push_back(&p);
    return s;
  }();
  if (size == 0) return 0;
  const qz::cli::ParamInfo& p = *settable[data[0] % settable.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const qz::cli::ParamValue v = qz::cli::parseValue(p, text);
    switch (p.kind) {
      case qz::cli::ParamKind::Slider:
      case qz::cli::ParamKind::FloatSlider:
        if (!(v.number >= p.min && v.number <= p.max)) std::abort();
        break;
      case qz::cli::ParamKind::Popup:
        if (v.entry < 1 || v.entry > static_cast<int>(p.max)) std::abort();
        break;
      case qz::cli::ParamKind::Colour:
        if (v.colour.alpha != 255) std::abort();
        break;
      default:
        break;
    }
  } catch (const qz::cli::CliError&) {
  }
  try {
    const qz::cli::Setting s = qz::cli::parseSetting(std::string_view(reinterpret_cast<const char*>(data), size));
    if (s.key.empty()) std::abort();
  } catch (const qz::cli::CliError&) {
  }
  return 0;
}
