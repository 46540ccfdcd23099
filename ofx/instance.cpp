/*
 * Builds an instance by setting up the effect and then collecting its clip and parameter handles
 * from the host, with a failure thrown out of the constructor, and finds the instance again
 * through the data pointer kept on its handle.
 */
#include "ofx/instance.h"

#include "ofx/declare_params.h"
#include "ofx/failure.h"
#include "ofx/properties.h"

namespace qz::ofx {

Instance::Instance(const EffectKind& k, const Suites& suites, OfxImageEffectHandle handle) : kind(k) {
  effect = std::make_unique<host::EffectInstance>(kind.plugin);
  effect->setUp();

  const auto& is = *suites.imageEffect;
  require(is.clipGetHandle(handle, value::kSourceClip, &source, nullptr), "the host has no Source clip");
  require(is.clipGetHandle(handle, value::kOutputClip, &output, nullptr), "the host has no Output clip");
  OfxParamSetHandle set = nullptr;
  require(is.getParamSet(handle, &set), "the host gave no parameters");
  // Sized to the whole table up front, so params[i] belongs to table entry i even where entries
  // are skipped and stay null.
  params.assign(kind.table.size(), nullptr);
  for (std::size_t i = 0; i < kind.table.size(); ++i) {
    const ParamEntry& e = kind.table[i];
    if (!paramTypeOf(e) || e.field.as == Field::As::Nothing) continue;
    require(suites.parameter->paramGetHandle(set, kind.paramNames[i].c_str(), &params[i], nullptr),
            "the host lacks a declared parameter");
  }
}

Instance* instanceOf(const Suites& suites, OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  if (!handle || suites.imageEffect->getPropertySet(handle, &props) != kOfxStatOK) return nullptr;
  // The property is an untyped pointer; the cast holds only if what was stored there was an
  // Instance*.
  return static_cast<Instance*>(Properties(*suites.property, props).pointer(prop::kInstanceData));
}

}  // namespace qz::ofx
