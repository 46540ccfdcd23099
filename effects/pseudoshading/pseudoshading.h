// PseudoShading: shades fill colours by their distance from the drawn lines,
// and optionally highlights the area away from them, each pixel blended with a
// blend of itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <string_view>

#include "effects/pseudoshading/blend_lanes.h"
#include "effects/pseudoshading/line_mask.h"
#include "effects/pseudoshading/self_blend.h"
#include "effects/pseudoshading/shade_weight.h"
#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/last_blend.h"
#include "frame/params.h"
#include "frame/scratch_world.h"
#include "frame/zero_alpha.h"
#include "frame/suites.h"

namespace qz {

struct PseudoShadingParams {
  PF_Pixel8 line8[4];
  PF_Pixel16 line16[4];
  PF_PixelFloat lineFloat[4];
  std::int32_t shadeEmphasis;
  double shadeRange;
  double shadeStrength;
  double shadeTone;
  std::int32_t shadeMode;
  std::int32_t highlightEmphasis;
  double highlightRange;
  double highlightStrength;
  double highlightTone;
  std::int32_t highlightMode;
};

// The entries of both blend-mode popups; the host keeps the pointer.
inline constexpr auto kShadingModes = sjis("乗算|スクリーン|加算|減算");

struct PseudoShading {
  static constexpr std::string_view name = "QZ_PseudoShading_02_";
  using Params = PseudoShadingParams;

  static void describe(ParamTable<PseudoShadingParams>& t) {
    using P = PseudoShadingParams;
    t.groupStart(makeName(sjis("陰対象の主線")));
    for (int i = 0; i < 4; ++i)
      t.colour(numberedName(sjis("主線の色%d"), i + 1), {255, 0, 0, 0},
               colourField(&P::line8, &P::line16, &P::lineFloat, i));
    t.groupEnd()
        .groupStart(makeName(sjis("シェード設定")))
        .intSlider(makeName(sjis("主線強調量")), {0, 20}, {0, 20}, 5, field(&P::shadeEmphasis))
        .floatSlider(makeName(sjis("範囲")), {0, 100}, {0, 100}, 10, field(&P::shadeRange))
        .floatSlider(makeName(sjis("強さ")), {0, 20}, {0, 20}, 1, field(&P::shadeStrength))
        .floatSlider(makeName(sjis("トーン")), {-1, 1}, {-1, 1}, 0, field(&P::shadeTone))
        .popup(makeName(sjis("効果")), kShadingModes.c_str(), 1, field(&P::shadeMode))
        .groupEnd()
        .groupStart(makeName(sjis("ハイライト設定")))
        .intSlider(makeName(sjis("主線強調量")), {0, 20}, {0, 20}, 0, field(&P::highlightEmphasis))
        .floatSlider(makeName(sjis("範囲")), {0, 100}, {0, 100}, 0, field(&P::highlightRange))
        .floatSlider(makeName(sjis("強さ")), {0, 20}, {0, 20}, 1, field(&P::highlightStrength))
        .floatSlider(makeName(sjis("トーン")), {-1, 1}, {-1, 1}, 0, field(&P::highlightTone))
        .popup(makeName(sjis("効果")), kShadingModes.c_str(), 2, field(&P::highlightMode))
        .groupEnd();
  }

  struct Pass {
    int emphasis;
    double range, strength, tone;
    int mode;
    bool highlight;  // treats the area away from the lines, and blends the output as it is
    bool active() const { return range >= 0.001; }
  };

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const PseudoShadingParams* p) {
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);
    const Pass shade{p->shadeEmphasis, p->shadeRange, p->shadeStrength, p->shadeTone, p->shadeMode, false};
    const Pass highlight{p->highlightEmphasis, p->highlightRange, p->highlightStrength, p->highlightTone,
                         p->highlightMode, true};
    if (!shade.active() && !highlight.active()) return PF_Err_NONE;
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;

    SuiteHandler suites(in->pica_basicP);
    ScratchWorld scratch(suites, name, Depth<Pixel>::worldType, extent.width, extent.height);
    if (!scratch) return PF_Err_OUT_OF_MEMORY;

    std::array<Pixel, 4> colours{};
    for (int i = 0; i < 4; ++i) colours[i] = atDepth<Pixel>(p->line8[i], p->line16[i], p->lineFloat[i]);
    const LineMap lines(*input, extent, colours);

    // The highlight blends what the shade left in the output.
    for (const Pass& pass : {shade, highlight}) {
      if (!pass.active()) continue;
      buildLineMask<Pixel>(scratch.world(), lines, extent, pass.emphasis, pass.highlight);
      // An unblurred mask would pass for a finished frame with hard-edged
      // shading; the host's error ends the render instead.
      if (const PF_Err err = scratch.blur(pass.range, PF_MF_Alpha_PREMUL, PF_Quality_HI)) return err;
      const ShadeWeight<Pixel> weight(pass.tone, pass.strength);
      withSelfBlendMode(pass.mode, [&]<SelfBlendMode Mode>() {
        blendPass<Mode, Pixel>(*input, *output, scratch.world(), lines, extent, weight, pass.highlight);
      });
    }
    return PF_Err_NONE;
  }

  // Blends every pixel the blurred mask reaches, except transparent and line
  // pixels: the input's colour, or with `fromOutput` the output's current one.
  template <SelfBlendMode Mode, class Pixel>
  static void blendPass(const PF_EffectWorld& input, PF_EffectWorld& output, const PF_EffectWorld& mask,
                        const LineMap& lines, Extent extent, const ShadeWeight<Pixel>& weight, bool fromOutput) {
    if constexpr (std::is_same_v<Pixel, PF_Pixel8>) {
      const auto table = std::make_unique<SelfBlend8Table<Mode>>(weight);
      blendPass8(input, output, mask, lines, extent, table->entries(), fromOutput, fastestBlendRow8());
    } else {
      blendPassDeep<Mode>(input, output, mask, lines, extent, weight, fromOutput);
    }
  }

  // The 16-bit and float pass: a pixel equal to the last one decided, with the
  // same output so far and mask, becomes what that one became.
  template <SelfBlendMode Mode, class Pixel>
  static void blendPassDeep(const PF_EffectWorld& input, PF_EffectWorld& output, const PF_EffectWorld& mask,
                            const LineMap& lines, Extent extent, const ShadeWeight<Pixel>& weight, bool fromOutput) {
    LastBlend<Pixel, 1> last;
    LineRows lineRows(lines);
    for (int y = 0; y < extent.height; ++y) {
      const Pixel* src = row<Pixel>(input, y);
      const Pixel* m = row<Pixel>(mask, y);
      const std::uint8_t* line = lineRows(y);
      Pixel* dst = row<Pixel>(output, y);
      for (int x = 0; x < extent.width; ++x) {
        if (m[x].alpha == 0) {
          const Pixel* const masks[1] = {m};
          x = zeroAlphaEnd(masks, x + 1, extent.width) - 1;
          continue;
        }
        if (src[x].alpha == 0 || line[x]) continue;
        // Copies: the output may be the input.
        const Pixel in = src[x], before = dst[x];
        const typename Depth<Pixel>::Channel alpha[1] = {m[x].alpha};
        if (last.find(in, before, alpha, dst[x])) {
          // A repeat: the pixels after it with the same input, output so far
          // and mask, and no line, become what it became.
          const int end = sameStretchEnd(src, dst, m, line, x + 1, extent.width, in, before, m[x]);
          fillPixelBlocks(dst + x + 1, static_cast<std::size_t>(end - x - 1), dst[x]);
          x = end - 1;
        } else {
          const Pixel base = fromOutput ? before : in;
          const double w = weight(m[x].alpha);
          dst[x] = {in.alpha, selfBlend<Mode, Pixel>(base.red, w), selfBlend<Mode, Pixel>(base.green, w),
                    selfBlend<Mode, Pixel>(base.blue, w)};
          last.keep(in, before, alpha, dst[x]);
        }
      }
    }
  }

  // The 8-bit pass, row by row, with the blends of SelfBlend8Table::entries().
  static void blendPass8(const PF_EffectWorld& input, PF_EffectWorld& output, const PF_EffectWorld& mask,
                         const LineMap& lines, Extent extent, const A_u_char* table, bool fromOutput,
                         BlendRow8 blendRow) {
    const auto pass = std::make_unique<Blend8Pass>(table, fromOutput);
    LineRows lineRows(lines);
    for (int y = 0; y < extent.height; ++y)
      blendRow(row<PF_Pixel8>(input, y), row<PF_Pixel8>(mask, y), lineRows(y), row<PF_Pixel8>(output, y),
               extent.width, *pass);
  }
};

}  // namespace qz
