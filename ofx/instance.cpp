#include "ofx/instance.h"

#include <cstring>

#include "ofx/declare_params.h"
#include "ofx/failure.h"
#include "ofx/param_values.h"
#include "ofx/param_words.h"
#include "ofx/properties.h"
#include "ofx/utf8_text.h"

namespace qz::ofx {

Instance::Instance(const EffectKind& k, const Suites& suites, OfxImageEffectHandle handle) : kind(k) {
  effect = std::make_unique<host::EffectInstance>(kind.plugin);
  effect->setUp();

  const auto& is = *suites.imageEffect;
  require(is.clipGetHandle(handle, value::kSourceClip, &source, nullptr), "the host has no Source clip");
  require(is.clipGetHandle(handle, value::kOutputClip, &output, nullptr), "the host has no Output clip");
  OfxParamSetHandle set = nullptr;
  require(is.getParamSet(handle, &set), "the host gave no parameters");
  params.assign(kind.table.size(), nullptr);
  for (std::size_t i = 0; i < kind.table.size(); ++i) {
    const ParamEntry& e = kind.table[i];
    if (!paramTypeOf(e) || e.field.as == Field::As::Nothing) continue;
    const ParamWords words = paramWords(e, static_cast<int>(i) + 1);
    require(suites.parameter->paramGetHandle(set, words.name.c_str(), &params[i], nullptr),
            "the host lacks a declared parameter");
  }
}

PF_Err Instance::render(const std::vector<ParamSetting>& settings, const host::Image& input, host::Image& output,
                        std::string& message) {
  // RENDER TURN (instance.h).
  const std::lock_guard lock(turn_);
  applySettings(*effect, settings);
  const PF_Err err = effect->smartRender(input, output);
  if (err != PF_Err_NONE) {
    const PF_OutData& out = effect->outData();
    message = utf8FromSjis(std::string_view(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg)));
  }
  return err;
}

Instance* instanceOf(const Suites& suites, OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  if (!handle || suites.imageEffect->getPropertySet(handle, &props) != kOfxStatOK) return nullptr;
  return static_cast<Instance*>(Properties(*suites.property, props).pointer(prop::kInstanceData));
}

}  // namespace qz::ofx
