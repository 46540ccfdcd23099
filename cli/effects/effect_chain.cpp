#include "cli/effects/effect_chain.h"

#include <algorithm>

#include "cli/effects/effect_lookup.h"
#include "cli/error.h"
#include "cli/effects/param_info.h"
#include "cli/effects/param_keys.h"
#include "cli/effects/param_values.h"
#include "cli/effects/sjis_text.h"

namespace qz::cli {
namespace {

std::unique_ptr<host::EffectInstance> open(const std::vector<FoundPlugin>& found, const std::string& name) {
  auto effect = std::make_unique<host::EffectInstance>(findEffect(found, name));
  effect->setUp();
  // A whole picture makes millions of host calls; counting them is enough.
  effect->log().setDetailed(false);
  return effect;
}

std::string errorName(PF_Err err) {
  switch (err) {
    case PF_Err_OUT_OF_MEMORY: return "out of memory";
    case PF_Err_INTERNAL_STRUCT_DAMAGED: return "internal structure damaged";
    case PF_Err_INVALID_INDEX: return "invalid index";
    case PF_Err_UNRECOGNIZED_PARAM_TYPE: return "unrecognised parameter type";
    case PF_Err_INVALID_CALLBACK: return "invalid callback";
    case PF_Err_BAD_CALLBACK_PARAM: return "a host service was unavailable";
    default: return "error";
  }
}

void apply(host::EffectInstance& effect, const ChainStep& step, bool nameEffect) {
  const auto params = describeParams(effect);
  for (const StepSetting& s : step.settings) {
    try {
      const ParamInfo& p = resolveKey(params, s.key);
      applyValue(effect, p, parseValue(p, s.value));
    } catch (const CliError& e) {
      if (!s.preset.empty())
        throw CliError("preset " + s.preset + ": effect " + step.effect + ", key '" + s.key + "': " + e.what());
      if (nameEffect) throw CliError(step.effect + ": " + e.what());
      throw;
    }
  }
}

}  // namespace

std::unique_ptr<host::EffectInstance> openEffect(const std::string& name) { return open(scanPluginFoldersOrFail(), name); }

EffectChain::EffectChain(const std::vector<ChainStep>& steps) {
  if (steps.empty()) throw CliError("no effect to render");
  const auto found = scanPluginFoldersOrFail();
  for (const ChainStep& s : steps) {
    auto step = std::make_unique<Step>();
    try {
      step->effect = open(found, s.effect);
    } catch (const CliError& e) {
      if (!s.preset.empty()) throw CliError("preset " + s.preset + ": " + e.what());
      throw;
    }
    apply(*step->effect, s, steps.size() > 1);
    steps_.push_back(std::move(step));
  }
}

host::Image EffectChain::render(host::Image image, bool legacy) const {
  for (const auto& step : steps_) {
    host::Image output(image.width(), image.height(), image.depth());
    std::string said;
    const PF_Err err =
        legacy ? step->effect->legacyRender(image, output, &said) : step->effect->smartRender(image, output, &said);
    if (err != PF_Err_NONE)
      throw CliError(step->effect->plugin().shortName() + " failed to render: " + errorName(err) + " (" +
                     std::to_string(err) + ")" + (said.empty() ? "" : ": " + utf8FromSjis(said)));
    image = std::move(output);
  }
  return image;
}

int EffectChain::mostRendersAtOnce() const {
  int most = 0;
  for (const auto& step : steps_) most = std::max(most, step->effect->log().mostRendersAtOnce());
  return most;
}

}  // namespace qz::cli
