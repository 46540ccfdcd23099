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

constexpr int kIgnoreSlots = 16;

struct DiffusionParams {
  PF_Pixel8 color8;
  PF_Pixel16 color16;
  PF_PixelFloat colorFloat;
  std::uint8_t ignoreEnabled[kIgnoreSlots];
  PF_Pixel8 ignore8[kIgnoreSlots];
  PF_Pixel16 ignore16[kIgnoreSlots];
  PF_PixelFloat ignoreFloat[kIgnoreSlots];
  double amount;
  std::int32_t expansion;
  double intensity;
  std::int32_t mode;
};

inline constexpr auto kDiffusionModes = sjis("通常|乗算|スクリーン|加算|減算");

struct Diffusion {
  static constexpr std::string_view name = "QZ_Diffusion_01_";
  using Params = DiffusionParams;

  static void describe(ParamTable<DiffusionParams>& t) {
    using P = DiffusionParams;
    t.colour(makeName(sjis("拡散色")), PF_Pixel8{255, 255, 255, 255}, colourField(&P::color8, &P::color16, &P::colorFloat))
        .groupStart(makeName(sjis("拡散無視色")));
    for (int i = 0; i < kIgnoreSlots; ++i)
      t.checkbox(numberedName(sjis("無視色%d実行"), i), "Enable", false, field(&P::ignoreEnabled, i))
          .colour(numberedName(sjis("無視色%d"), i), PF_Pixel8{255, 0, 0, 0},
                  colourField(&P::ignore8, &P::ignore16, &P::ignoreFloat, i));
    t.groupEnd()
        .floatSlider(makeName(sjis("拡散量")), {5, 100}, {5, 100}, 30, field(&P::amount))
        .inPixels()
        .intSlider(makeName(sjis("ピクセル拡張量")), {1, 20}, {1, 20}, 3, field(&P::expansion))
        .inPixels()
        .floatSlider(makeName(sjis("光強度")), {0, 10}, {0, 10}, 1, field(&P::intensity))
        .popup(makeName(sjis("効果")), kDiffusionModes.c_str(), 1, field(&P::mode));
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
    std::array<std::optional<ScratchWorld>, diffusion::kMasks> masks;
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
    blend(*input, *output, extent, colour, *p, masks);
    return PF_Err_NONE;
  }

 private:
  using Masks = std::array<std::optional<ScratchWorld>, diffusion::kMasks>;

  template <class Pixel>
  static void blend(const PF_EffectWorld& input, PF_EffectWorld& output, Extent extent, const Pixel& colour,
                    const DiffusionParams& p, Masks& masks) {
    diffusion::IgnoreRun<Pixel> ignored;
    for (int i = 0; i < kIgnoreSlots; ++i)
      if (p.ignoreEnabled[i]) ignored.add(atDepth<Pixel>(p.ignore8[i], p.ignore16[i], p.ignoreFloat[i]));
    std::array<const PF_EffectWorld*, diffusion::kMasks> worlds{};
    for (int k = 0; k < diffusion::kMasks; ++k) worlds[k] = &masks[k]->world();
    diffusion::blendMasks(input, output, extent.width, extent.height, colour, std::move(ignored), p.intensity, p.mode,
                          worlds);
  }
};

}  // namespace qz
