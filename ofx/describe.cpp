#include "ofx/describe.h"

#include "frame/entry.h"
#include "ofx/declare_params.h"
#include "ofx/failure.h"
#include "ofx/label_language.h"

namespace qz::ofx {

// The effect version's major and minor number, as the host's version format
// packs them (7 bits of major split over two fields, 4 bits of minor).
unsigned versionMajor() { return ((pipl::kMyVersion >> 19) & 0x7u) | (((pipl::kMyVersion >> 26) & 0xFu) << 3); }
unsigned versionMinor() { return (pipl::kMyVersion >> 15) & 0xFu; }

void describe(const EffectKind& kind, const Suites& suites, OfxImageEffectHandle descriptor) {
  OfxPropertySetHandle handle = nullptr;
  require(suites.imageEffect->getPropertySet(descriptor, &handle), "the host gave no effect descriptor");
  Properties p(*suites.property, handle);
  p.setString(prop::kLabel, kind.shortName);
  p.offerString(prop::kShortLabel, kind.shortName);
  p.offerString(prop::kLongLabel, "QZ " + kind.shortName);
  p.offerString(prop::kGrouping, kGrouping);
  p.offerString(prop::kPluginDescription, kMakerNotice);
  p.offerInt(prop::kVersion, static_cast<int>(versionMajor()), 0);
  p.offerInt(prop::kVersion, static_cast<int>(versionMinor()), 1);
  p.offerString(prop::kVersionLabel, std::to_string(versionMajor()) + "." + std::to_string(versionMinor()));
  p.setStrings(prop::kSupportedContexts, {value::kContextFilter, value::kContextGeneral});
  p.setStrings(prop::kSupportedPixelDepths, {value::kBitDepthByte, value::kBitDepthShort, value::kBitDepthFloat});
  // Renders of one instance may overlap: each renders with values of its own.
  p.offerString(prop::kRenderThreadSafety, value::kRenderFullySafe);
  // One call per frame; the effects spread a frame over the processors themselves.
  p.offerInt(prop::kHostFrameThreading, 0);
  // The whole input in one image (render.cpp), at any origin and size.
  p.offerInt(prop::kSupportsTiles, 0);
  p.offerInt(prop::kSupportsMultiResolution, 1);
  p.offerInt(prop::kTemporalClipAccess, 0);
  p.offerInt(prop::kSupportsMultipleClipDepths, 0);
  p.offerInt(prop::kSupportsMultipleClipPARs, 0);
}

OfxStatus describeInContext(const EffectKind& kind, const Suites& suites, OfxImageEffectHandle descriptor,
                            const Properties& inArgs) {
  const std::string context = inArgs.string(prop::kContext).value_or("");
  if (context != value::kContextFilter && context != value::kContextGeneral) return kOfxStatErrMissingHostFeature;
  for (const char* name : {value::kSourceClip, value::kOutputClip}) {
    OfxPropertySetHandle handle = nullptr;
    require(suites.imageEffect->clipDefine(descriptor, name, &handle), "cannot define a clip");
    Properties clip(*suites.property, handle);
    clip.setString(prop::kSupportedComponents, value::kComponentRGBA);
    clip.offerInt(prop::kSupportsTiles, 0);
    clip.offerInt(prop::kTemporalClipAccess, 0);
  }
  OfxParamSetHandle params = nullptr;
  require(suites.imageEffect->getParamSet(descriptor, &params), "the host gave no parameter set");
  // Asked at each description rather than kept: the environment is the
  // process's to change.
  declareParams(suites, params, kind, processLanguage());
  return kOfxStatOK;
}

}  // namespace qz::ofx
