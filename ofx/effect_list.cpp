// Every effect's code in one translation unit: two effects that gave one name
// two meanings would fail to compile here rather than meet in the binary.
#include <tuple>
#include <utility>

#include "effects/bandingreducer/bandingreducer.h"
#include "effects/blur/blur.h"
#include "effects/colorchange/colorchange.h"
#include "effects/custommask/custommask.h"
#include "effects/diffusion/diffusion.h"
#include "effects/expandregion/expandregion.h"
#include "effects/gradation/gradation.h"
#include "effects/keying/keying.h"
#include "effects/noisecut/noisecut.h"
#include "effects/pseudoshading/pseudoshading.h"
#include "effects/scroll/scroll.h"
#include "effects/smoothing/smoothing.h"
#include "ofx/effect_kind.h"

namespace qz::ofx {
namespace {

using Effects = std::tuple<Smoothing, Diffusion, Gradation, PseudoShading, ColorChange, Keying, NoiseCut, ExpandRegion,
                           BandingReducer, CustomMask, Scroll, Blur>;
static_assert(std::tuple_size_v<Effects> == kEffectCount);

template <std::size_t... N>
std::array<EffectKind, kEffectCount> kindsOf(std::index_sequence<N...>) {
  return {effectKind<std::tuple_element_t<N, Effects>>()...};
}

}  // namespace

std::array<EffectKind, kEffectCount> effectKinds() { return kindsOf(std::make_index_sequence<kEffectCount>{}); }

}  // namespace qz::ofx
