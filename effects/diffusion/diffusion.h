// Diffusion: the areas of one colour glow over their surroundings, through four
// grown and blurred masks laid over the picture in one of five blend modes.
// Transparent pixels and pixels of the enabled ignore colours never change.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/diffusion/blend.h"
#include "effects/diffusion/mask_blend.h"
#include "effects/diffusion/seed.h"
#include "effects/diffusion/spread.h"
#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/params.h"
#include "frame/scratch_world.h"
#include "frame/suites.h"

namespace qz {

namespace diffusion {

constexpr int kIgnoreSlots = 16;
inline constexpr auto kModes = sjis("通常|乗算|スクリーン|加算|減算");

}  // namespace diffusion

struct DiffusionParams {
  PF_Pixel8 color8;
  PF_Pixel16 color16;
  PF_PixelFloat colorFloat;
  std::uint8_t ignoreEnabled[diffusion::kIgnoreSlots];
  PF_Pixel8 ignore8[diffusion::kIgnoreSlots];
  PF_Pixel16 ignore16[diffusion::kIgnoreSlots];
  PF_PixelFloat ignoreFloat[diffusion::kIgnoreSlots];
  double amount;
  std::int32_t expansion;
  double intensity;
  // The popup entry, counted from 1. A value outside 1 to 5 reaches the blend as mode 0, which
  // leaves the channels as they are.
  std::int32_t mode;
};

namespace diffusion {

using Masks = std::array<std::optional<ScratchWorld>, kMasks>;

// The glow of the blurred masks over the picture, leaving the colours the
// record says to ignore untinted.
template <class Pixel>
inline void blendGlow(const PF_EffectWorld& input, PF_EffectWorld& output, Extent extent, const Pixel& colour,
                      const DiffusionParams& p, Masks& masks) {
  IgnoreRun<Pixel> ignored;
  for (int i = 0; i < kIgnoreSlots; ++i)
    if (p.ignoreEnabled[i]) ignored.add(atDepth<Pixel>(p.ignore8[i], p.ignore16[i], p.ignoreFloat[i]));
  std::array<const PF_EffectWorld*, kMasks> worlds{};
  for (int k = 0; k < kMasks; ++k) worlds[k] = &masks[k]->world();
  blendMasks(input, output, extent.width, extent.height, colour, std::move(ignored), p.intensity, p.mode, worlds);
}

}  // namespace diffusion

struct Diffusion {
  static constexpr std::string_view name = "QZ_Diffusion_01_";
  using Params = DiffusionParams;

  static void describe(ParamTable<DiffusionParams>& t) {
    using P = DiffusionParams;
    t.colour(names(sjis("拡散色"), "Glow colour"), PF_Pixel8{255, 255, 255, 255},
             colourField(&P::color8, &P::color16, &P::colorFloat))
        .about("ちょうどこの色で塗られた領域が光り、その光はこの色で絵に重ねられます。",
               "The areas painted exactly in this colour glow, and the glow is laid over the picture in this colour.")
        .groupStart(names(sjis("拡散無視色"), "Ignored colours"))
        .about("光が色を付けない色を 16 色まで指定します。光はその上を越えて広がります。",
               "Up to sixteen colours that the glow never tints; it still spreads across them.");
    for (int i = 0; i < diffusion::kIgnoreSlots; ++i)
      t.checkbox(numberedNames(sjis("無視色%d実行"), "Use ignore colour %d", i), "Enable", false,
                 field(&P::ignoreEnabled, i))
          .about("この無視色を有効にします。ちょうどその色のピクセルは光の中でも変わりません。",
                 "Turns this ignore colour on: pixels of exactly its colour stay unchanged, even inside the glow.")
          .colour(numberedNames(sjis("無視色%d"), "Ignore colour %d", i), PF_Pixel8{255, 0, 0, 0},
                  colourField(&P::ignore8, &P::ignore16, &P::ignoreFloat, i))
          .about("スロットが有効なとき、光が変えない色。",
                 "A colour the glow leaves untouched while its slot is on.");
    t.groupEnd()
        .floatSlider(names(sjis("拡散量"), "Glow radius (px)"), {5, 100}, {5, 100}, 30, field(&P::amount))
        .inPixels()
        .about("光の大きさ。4 つのぼかしのうち最も広いものの半径（ピクセル）で、残りはその 60・25・15 %（最低 5）です。",
               "Size of the glow: the radius in pixels of the widest of its four blurs; the others take 60, 25 "
               "and 15 % of it, at least 5.")
        .intSlider(names(sjis("ピクセル拡張量"), "Expansion (px)"), {1, 20}, {1, 20}, 3, field(&P::expansion))
        .inPixels()
        .about("ぼかす前に光る領域を何ピクセル広げるか（小さい 3 つのぼかしにはその 70・50・30 %）。",
               "How many pixels the glowing areas grow before they are blurred (70, 50 and 30 % of it for the "
               "three smaller blurs).")
        .floatSlider(names(sjis("光強度"), "Glow intensity"), {0, 10}, {0, 10}, 1, field(&P::intensity))
        .about("光の強さ。各ぼかしの不透明度に掛けられ（上限は 100 %）、0 では光が消えます。",
               "Strength of the glow: multiplies the opacity of each blur, capped at full; 0 turns the glow off.")
        .popup(names(sjis("効果"), "Blend mode"), diffusion::kModes.c_str(), "Normal|Multiply|Screen|Add|Subtract", 1,
               field(&P::mode))
        .about("光の色を絵に重ねる方法（通常・乗算・スクリーン・加算・減算）。",
               "How the glow colour is laid over the picture: normal, multiply, screen, add or subtract.");
  }

  // A scratch world that cannot be had, or a host copy or blur that fails,
  // leaves the frame unmade and says so.
  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const DiffusionParams* p) {
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;
    PF_Rect area{0, 0, extent.width, extent.height};
    if (const PF_Err err = in->utils->copy(in->effect_ref, input, output, &area, &area)) return err;

    const diffusion::Spread spread = diffusion::spreadOf(p->amount, p->expansion);
    SuiteHandler suites(in->pica_basicP);
    AEGP_PluginID id = 0;
    if (!registerWithAegp(suites, name, id)) return PF_Err_OUT_OF_MEMORY;
    diffusion::Masks masks;
    for (auto& mask : masks) {
      mask.emplace(suites, id, Depth<Pixel>::worldType, extent.width, extent.height);
      if (!*mask) return PF_Err_OUT_OF_MEMORY;
    }

    const Pixel& colour = atDepth<Pixel>(p->color8, p->color16, p->colorFloat);
    std::array<PF_EffectWorld*, diffusion::kMasks> worlds{};
    for (int k = 0; k < diffusion::kMasks; ++k) worlds[k] = &masks[k]->world();
    diffusion::seedMasks(*input, extent, colour, spread.growth, worlds);
    for (int k = 0; k < diffusion::kMasks; ++k)
      if (const PF_Err err = masks[k]->blur(spread.radius[k], PF_MF_Alpha_PREMUL, PF_Quality_LO)) return err;
    diffusion::blendGlow(*input, *output, extent, colour, *p, masks);
    return PF_Err_NONE;
  }

};

}  // namespace qz
