// ColorChange: replaces up to sixteen colours by others within a tolerance.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "effects/colorchange/change_distance.h"
#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/params.h"

namespace qz {

// Each slot's two colours are held at 8, 16 and float depth side by side; describe binds all three
// versions to one colour control and render reads only the one for the frame's depth.
struct ColorChangeParams {
  double tolerance;
  std::uint8_t applyAll;
  std::uint8_t enabled[kColourSlots];
  PF_Pixel8 before8[kColourSlots];
  PF_Pixel16 before16[kColourSlots];
  PF_PixelFloat beforeFloat[kColourSlots];
  PF_Pixel8 after8[kColourSlots];
  PF_Pixel16 after16[kColourSlots];
  PF_PixelFloat afterFloat[kColourSlots];
};

struct ColorChange {
  static constexpr std::string_view name = "QZ_ColorChange_01_";
  using Params = ColorChangeParams;

  static void describe(ParamTable<ColorChangeParams>& t) {
    using P = ColorChangeParams;
    // Both colours of a slot start white, so a slot enabled but not yet edited only turns white
    // into white.
    constexpr PF_Pixel8 white{255, 255, 255, 255};
    t.floatSlider(makeName(sjis("許容値")), {0, 100}, {0, 100}, 0, field(&P::tolerance))
        .checkbox(makeName(sjis("すべて実行")), "Enable", true, field(&P::applyAll));
    for (int i = 0; i < kColourSlots; ++i)
      t.groupStart(numberedName(sjis("変更色%d"), i))
          .checkbox(makeName(sjis("実行")), "Enable", false, field(&P::enabled, i))
          .colour(makeName(sjis("変更前")), white, colourField(&P::before8, &P::before16, &P::beforeFloat, i))
          .colour(makeName(sjis("変更後")), white, colourField(&P::after8, &P::after16, &P::afterFloat, i))
          .groupEnd();
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const ColorChangeParams* p) {
    // This copy has to come first: the matching step below writes only red, green and blue of
    // matching pixels, so alpha and every unmatched pixel keep what is copied here.
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);
    if (!p->applyAll) return PF_Err_NONE;

    using Distance = ChangeDistance<Pixel>;
    std::array<typename Distance::Limit, kColourSlots> limit{};
    // One tolerance serves all slots. A tolerance of 10 gives 10 x 255 x 3 / 100 = 76.5 at 8 bits
    // before truncation, and 3000 steps at float depth.
    limit.fill(Distance::limit(p->tolerance));
    std::array<Pixel, kColourSlots> before{}, after{};
    std::array<bool, kColourSlots> enabled{};
    // Depth and enabled flags are resolved once per frame here, so the pixel loop works on plain
    // arrays.
    for (int k = 0; k < kColourSlots; ++k) {
      before[k] = atDepth<Pixel>(p->before8[k], p->before16[k], p->beforeFloat[k]);
      after[k] = atDepth<Pixel>(p->after8[k], p->after16[k], p->afterFloat[k]);
      enabled[k] = p->enabled[k] != 0;
    }
    // Every slot compares with the input, so a pixel one slot has changed is
    // never looked at by a later one: the lowest matching slot wins.
    applyFirstMatches<Distance>(*input, *output, processedExtent(*input, *output), before, limit, enabled,
                                [&](const Pixel&, Pixel& dst, int k) {
                                  // Alpha is neither compared nor replaced, so a transparent pixel
                                  // can match and stays transparent.
                                  dst.red = after[k].red;
                                  dst.green = after[k].green;
                                  dst.blue = after[k].blue;
                                });
    return PF_Err_NONE;
  }
};

}  // namespace qz
