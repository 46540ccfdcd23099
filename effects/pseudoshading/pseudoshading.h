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

// The settings record the host's controls fill. Each line colour is stored at all three depths,
// and render takes the one that fits its pixel type. The shade and highlight fields mirror each
// other, and render copies each group into a Pass.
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

namespace pseudoshading {

// The entries of both blend-mode popups; the host keeps the pointer.
inline constexpr auto kShadingModes = sjis("乗算|スクリーン|加算|減算");
// The same entries in the same order as the Japanese list, since one stored number serves both.
// Numbers start at 1: Multiply is 1, Screen is 2.
inline constexpr const char* kShadingModesEnglish = "Multiply|Screen|Add|Subtract";

// One pass, the shade or the highlight, as its settings say.
struct Pass {
  // In the order of the braces that fill it in render, so a member moved here must move there too.
  int emphasis;
  double range, strength, tone;
  int mode;
  bool highlight;  // treats the area away from the lines, and blends the output as it is
  // Only the range switches a pass off: one with strength 0 still builds and blurs its mask. A NaN
  // range compares false and counts as off.
  bool active() const { return range >= 0.001; }
};

// The 16-bit and float pass: a pixel equal to the last one decided, with the
// same output so far and mask, becomes what that one became.
template <SelfBlendMode Mode, class Pixel>
inline void blendPassDeep(const PF_EffectWorld& input, PF_EffectWorld& output, const PF_EffectWorld& mask,
                          const LineMap& lines, Extent extent, const ShadeWeight<Pixel>& weight, bool fromOutput) {
  // Lives for the whole pass, so a repeat is also found across rows. Weight, mode and source of
  // the colour are fixed during a pass and need no place in the comparison.
  LastBlend<Pixel, 1> last;
  LineRows lineRows(lines);
  for (int y = 0; y < extent.height; ++y) {
    const Pixel* src = row<Pixel>(input, y);
    const Pixel* m = row<Pixel>(mask, y);
    const std::uint8_t* line = lineRows(y);
    Pixel* dst = row<Pixel>(output, y);
    for (int x = 0; x < extent.width; ++x) {
      // Skips a whole stretch the mask does not reach. The end is one past the stretch and the
      // loop adds one: with zeros at 4 to 9 the end is 10, x becomes 9, and the next pixel looked
      // at is 10.
      if (m[x].alpha == 0) {
        const Pixel* const masks[1] = {m};
        x = zeroAlphaEnd(masks, x + 1, extent.width) - 1;
        continue;
      }
      // Skipped pixels keep what the output already holds, which is why render copies the input
      // first. Transparency is judged on the input, also when the output's colour is blended.
      if (src[x].alpha == 0 || line[x]) continue;
      // Copies: the output may be the input.
      const Pixel in = src[x], before = dst[x];
      const typename Depth<Pixel>::Channel alpha[1] = {m[x].alpha};
      // On a hit the remembered result is already in dst[x], which the fill below then repeats.
      if (last.find(in, before, alpha, dst[x])) {
        // A repeat: the pixels after it with the same input, output so far
        // and mask, and no line, become what it became.
        const int end = sameStretchEnd(src, dst, m, line, x + 1, extent.width, in, before, m[x]);
        // With x = 10 and end = 15 this fills the four pixels 11 to 14, and the loop goes on at
        // 15. If the next pixel differs, end is x + 1 and nothing is filled. The stretch is
        // compared with the copies because dst[x] has already been overwritten.
        fillPixels(dst + x + 1, static_cast<std::size_t>(end - x - 1), dst[x]);
        x = end - 1;
      } else {
        // The shade blends the input's colour, the highlight the output's; the alpha written below
        // is the input's in both cases.
        const Pixel base = fromOutput ? before : in;
        const double w = weight(m[x].alpha);
        dst[x] = {in.alpha, selfBlend<Mode, Pixel>(base.red, w), selfBlend<Mode, Pixel>(base.green, w),
                  selfBlend<Mode, Pixel>(base.blue, w)};
        // Stored under the copies taken before the write, so the key is what the pixel was, not
        // what it became.
        last.keep(in, before, alpha, dst[x]);
      }
    }
  }
}

// The 8-bit pass, row by row, with the blends of SelfBlend8Table::entries().
inline void blendPass8(const PF_EffectWorld& input, PF_EffectWorld& output, const PF_EffectWorld& mask,
                       const LineMap& lines, Extent extent, const A_u_char* table, bool fromOutput,
                       BlendRow8 blendRow) {
  // On the heap, as its colour columns alone take 16 x 256 x 4 = 16384 bytes. One object serves
  // all rows, so a column filled for one row is reused by later ones. The columns are derived from
  // this table, so another table needs a new object.
  const auto pass = std::make_unique<Blend8Pass>(table, fromOutput);
  LineRows lineRows(lines);
  // One row after another: a row may write the shared columns, and the line bytes last only until
  // the next row is asked for.
  for (int y = 0; y < extent.height; ++y)
    blendRow(row<PF_Pixel8>(input, y), row<PF_Pixel8>(mask, y), lineRows(y), row<PF_Pixel8>(output, y),
             extent.width, *pass);
}

// Blends every pixel the blurred mask reaches, except transparent and line
// pixels: the input's colour, or with `fromOutput` the output's current one.
template <SelfBlendMode Mode, class Pixel>
inline void blendPass(const PF_EffectWorld& input, PF_EffectWorld& output, const PF_EffectWorld& mask,
                      const LineMap& lines, Extent extent, const ShadeWeight<Pixel>& weight, bool fromOutput) {
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) {
    // Works out every channel and mask alpha pair once, 256 x 256 = 65536 entries, so pixels need
    // only lookups: channel 200 at alpha 30 is entry 200 x 256 + 30 = 51230. It must outlive the
    // call below, which keeps just a pointer to the entries.
    const auto table = std::make_unique<SelfBlend8Table<Mode>>(weight);
    blendPass8(input, output, mask, lines, extent, table->entries(), fromOutput, fastestBlendRow8());
  } else {
    blendPassDeep<Mode>(input, output, mask, lines, extent, weight, fromOutput);
  }
}

}  // namespace pseudoshading

struct PseudoShading {
  static constexpr std::string_view name = "QZ_PseudoShading_02_";
  using Params = PseudoShadingParams;

  static void describe(ParamTable<PseudoShadingParams>& t) {
    using P = PseudoShadingParams;
    // Both passes blend the same way.
    constexpr const char* blendJa = "各ピクセルを自身とどう合成するか。乗算は暗く、スクリーンと加算は明るく、減算は黒へ近づけます。";
    constexpr const char* blendEn =
        "How each pixel is blended with itself: multiply darkens, screen and add brighten, subtract goes towards "
        "black.";
    t.groupStart(names(sjis("陰対象の主線"), "Line colours"))
        .about("陰を落とす、描かれた主線の色。", "The colours of the drawn lines that cast the shading.");
    // Labels run from 1 to 4, array slots from 0 to 3. All four start as the same colour; LineMap
    // drops duplicates, so unused slots add no comparisons.
    for (int i = 0; i < 4; ++i)
      t.colour(numberedNames(sjis("主線の色%d"), "Line colour %d", i + 1), {255, 0, 0, 0},
               colourField(&P::line8, &P::line16, &P::lineFloat, i))
          .about("主線の色。ちょうどこの色のピクセルの近くの塗りに陰が付き、主線そのものは変わりません。",
                 "A line colour: fills near pixels of exactly this colour are shaded; the lines themselves never "
                 "change.");
    // Both groups have the same controls in the same order but different defaults: growth 5
    // against 0, range 10 against 0, mode 1 against 2. With the defaults only the shade runs.
    t.groupEnd()
        .groupStart(names(sjis("シェード設定"), "Shade settings"))
        .about("主線の近くの塗りを暗くする（または自身と合成する）シェードの設定。",
               "The shade pass, which darkens (or otherwise blends with itself) the fills near the lines.")
        .intSlider(names(sjis("主線強調量"), "Line growth (px)"), {0, 20}, {0, 20}, 5, field(&P::shadeEmphasis))
        .inPixels()
        .about("ぼかす前に主線の領域を何ピクセル広げるか。広げた帯が最も強く陰になります。",
               "How many pixels the line area grows before it is blurred: the band shaded most strongly.")
        .floatSlider(names(sjis("範囲"), "Range (px)"), {0, 100}, {0, 100}, 10, field(&P::shadeRange))
        .inPixels()
        .about("陰の縁をやわらげるぼかしの半径（ピクセル）。0.001 未満ではシェードを行いません。",
               "Radius in pixels of the blur that softens the shading; below 0.001 the shade pass is off.")
        .floatSlider(names(sjis("強さ"), "Strength"), {0, 20}, {0, 20}, 1, field(&P::shadeStrength))
        .about("陰の重みに掛ける値（上限は 100 %）。0 では何も変わりません。",
               "Multiplies the weight of the shading, capped at full; 0 changes nothing.")
        .floatSlider(names(sjis("トーン"), "Tone"), {-1, 1}, {-1, 1}, 0, field(&P::shadeTone))
        .about("主線から離れるにつれての弱まり方。1 は直線的、0 はより早く弱まり、-1 は主線のすぐ近くに集まります。",
               "Shape of the falloff away from the lines: 1 fades linearly, 0 fades sooner, -1 keeps the shading "
               "closest to the lines.")
        .popup(names(sjis("効果"), "Blend mode"), pseudoshading::kShadingModes.c_str(), pseudoshading::kShadingModesEnglish, 1, field(&P::shadeMode))
        .about(blendJa, blendEn)
        .groupEnd()
        .groupStart(names(sjis("ハイライト設定"), "Highlight settings"))
        .about("主線から離れた領域を自身と合成するハイライトの設定（既定のスクリーンで明るく）。範囲が 0 の間は行いません。",
               "The highlight pass, which blends the area away from the lines with itself (screen, the default, "
               "brightens it); off while its range is 0.")
        .intSlider(names(sjis("主線強調量"), "Line growth (px)"), {0, 20}, {0, 20}, 0, field(&P::highlightEmphasis))
        .inPixels()
        .about("反転してぼかす前に主線の領域を何ピクセル広げるか。ハイライトはこの帯の外に付きます。",
               "How many pixels the line area grows before it is inverted and blurred: the highlight stays outside "
               "this band.")
        .floatSlider(names(sjis("範囲"), "Range (px)"), {0, 100}, {0, 100}, 0, field(&P::highlightRange))
        .inPixels()
        .about("ハイライトの領域をやわらげるぼかしの半径（ピクセル）。0（既定）ではハイライトを行いません。",
               "Radius in pixels of the blur that softens the highlight; at 0, the default, the highlight pass is "
               "off.")
        .floatSlider(names(sjis("強さ"), "Strength"), {0, 20}, {0, 20}, 1, field(&P::highlightStrength))
        .about("ハイライトの重みに掛ける値（上限は 100 %）。0 では何も変わりません。",
               "Multiplies the weight of the highlight, capped at full; 0 changes nothing.")
        .floatSlider(names(sjis("トーン"), "Tone"), {-1, 1}, {-1, 1}, 0, field(&P::highlightTone))
        .about("主線に近づくにつれての弱まり方。1 は直線的、0 はより早く弱まり、-1 は主線から最も遠い所に集まります。",
               "Shape of the falloff towards the lines: 1 fades linearly, 0 fades sooner, -1 keeps the highlight "
               "furthest from the lines.")
        .popup(names(sjis("効果"), "Blend mode"), pseudoshading::kShadingModes.c_str(), pseudoshading::kShadingModesEnglish, 2, field(&P::highlightMode))
        .about(blendJa, blendEn)
        .groupEnd();
  }

  // Copies the input, finds the lines once, then for each active pass builds a mask, blurs it and
  // blends through it into the output.
  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const PseudoShadingParams* p) {
    using namespace pseudoshading;
    // Must come first: the early returns leave this copy as the result, the passes leave skipped
    // pixels untouched, and the highlight reads its colours from the output.
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);
    const Pass shade{p->shadeEmphasis, p->shadeRange, p->shadeStrength, p->shadeTone, p->shadeMode, false};
    const Pass highlight{p->highlightEmphasis, p->highlightRange, p->highlightStrength, p->highlightTone,
                         p->highlightMode, true};
    if (!shade.active() && !highlight.active()) return PF_Err_NONE;
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;

    // Declared before the scratch world, so it is destroyed after it.
    SuiteHandler suites(in->pica_basicP);
    // One scratch block serves both passes in turn; only its alpha is used as the mask.
    ScratchWorld scratch(suites, name, Depth<Pixel>::worldType, extent.width, extent.height);
    if (!scratch) return PF_Err_OUT_OF_MEMORY;

    std::array<Pixel, 4> colours{};
    for (int i = 0; i < 4; ++i) colours[i] = atDepth<Pixel>(p->line8[i], p->line16[i], p->lineFloat[i]);
    // Taken before any pass writes. The output may be the input, and a shaded fill could by then
    // have turned into exactly a line colour.
    const LineMap lines(*input, extent, colours);

    // The highlight blends what the shade left in the output.
    for (const Pass& pass : {shade, highlight}) {
      if (!pass.active()) continue;
      // Writes the alpha of the whole block afresh, so nothing of the shade's blurred mask is left
      // for the highlight.
      buildLineMask<Pixel>(scratch.world(), lines, extent, pass.emphasis, pass.highlight);
      // An unblurred mask would pass for a finished frame with hard-edged
      // shading; the host's error ends the render instead.
      if (const PF_Err err = scratch.blur(pass.range, PF_MF_Alpha_PREMUL, PF_Quality_HI)) return err;
      const ShadeWeight<Pixel> weight(pass.tone, pass.strength);
      // Turns the mode number into a template argument once per pass, so no pixel has to choose
      // its blend.
      withSelfBlendMode(pass.mode, [&]<SelfBlendMode Mode>() {
        blendPass<Mode, Pixel>(*input, *output, scratch.world(), lines, extent, weight, pass.highlight);
      });
    }
    return PF_Err_NONE;
  }
};

}  // namespace qz
