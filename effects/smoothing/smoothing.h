// Smoothing: lays eased ramps along the stair-stepped edges of hard-edged
// artwork, in alpha and in colour, without blurring flat areas.
#pragma once

#include <string_view>
#include <vector>

#include "effects/smoothing/alpha_stage.h"
#include "effects/smoothing/calm.h"
#include "effects/smoothing/colour_stage.h"
#include "effects/smoothing/params.h"
#include "effects/smoothing/scan.h"
#include "frame/depth.h"
#include "frame/params.h"

namespace qz {

namespace smoothing {

// The stages for one pixel, in order.
template <class Pixel>
void visit(const Context<Pixel>& c, int x, int y) {
  const AlphaVerdict v = alphaStage(c, x, y);
  if (!v.endPixel && !v.transparentCorner) colourStage(c, x, y, v.zeroNeighbours);
}

// Rows and columns 1 … size − 2, top to bottom and left to right; the border
// keeps its copy unless a ramp or a fill reaches it. Calm pixels are skipped:
// neither stage would change anything there.
template <class Pixel>
void pixelPass(const Context<Pixel>& c) {
  const auto bound = calmBound(c);
  const bool wide = haveWideVectors();
  std::vector<int> restless(static_cast<std::size_t>(c.width));
  for (int y = 1; y < c.height - 1; ++y) {
    const Pixel* up = row<Pixel>(c.in, y - 1);
    const Pixel* mid = row<Pixel>(c.in, y);
    const Pixel* down = row<Pixel>(c.in, y + 1);
    const int n = wide ? scanRowWide(up, mid, down, c.width, bound, restless.data())
                       : scanRow(up, mid, down, c.width, bound, restless.data());
    for (int i = 0; i < n; ++i) {
      const int x = restless[i];
      if (mid[x].alpha != 0 && !leftAlone(c, up, mid, down, x)) visit(c, x, y);
    }
  }
}

}  // namespace smoothing

struct Smoothing {
  static constexpr std::string_view name = "QZ_Smoothing_02_";
  using Params = SmoothingParams;

  static void describe(ParamTable<SmoothingParams>& t) {
    constexpr Range percent{0, 100};
    // The two stages take the same three settings in a group each; they say
    // the same of each setting.
    auto stage = [&](const char* group, const char* aboutJa, const char* aboutEn, Field threshold, Field power,
                     Field weight) {
      t.groupStart(names(group))
          .about(aboutJa, aboutEn)
          .floatSlider(names("Threshold"), percent, percent, 97, threshold)
          .about("どれだけ小さな段差までエッジとみなすか。大きいほど敏感で、100 ではわずかな差もエッジ、0 ではどこもエッジになりません。",
                 "How small a step still counts as an edge: higher is more sensitive; at 100 any difference is an "
                 "edge, at 0 nothing is.")
          .floatSlider(names("Power"), percent, percent, 20, power)
          .about("段差に沿って置くランプを長くし、そのカーブを強めます（最大 20 %、0 では測った長さのまま）。",
                 "Lengthens the ramps laid along stepped edges and steepens their curve, by up to 20 % (0 keeps "
                 "them as measured).")
          .floatSlider(names("Weight"), percent, percent, 20, weight)
          .about("ランプのカーブを直線（0）となめらかなサイン状の形（100）の間で混ぜます。",
                 "Blends the ramps' curve between a straight line (0) and an eased sine shape (100).")
          .groupEnd();
    };
    using P = SmoothingParams;
    stage("Alpha-AnthiAlias", "レイヤーのアルファ（輪郭）の階段状のエッジを滑らかにする設定。",
          "Settings for smoothing the stair-stepped edges of the layer's alpha, its outline.", field(&P::alphaThreshold),
          field(&P::alphaPower), field(&P::alphaWeight));
    stage("Color-AnthiAlias", "レイヤー内部の色と色の間の階段状のエッジを滑らかにする設定。アルファは変えません。",
          "Settings for smoothing stair-stepped edges between colours inside the layer; alpha is left alone.",
          field(&P::colorThreshold), field(&P::colorPower), field(&P::colorWeight));
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const SmoothingParams* p) {
    using namespace smoothing;
    const Settings settings = Settings::from(*p);
    const CurveSet curves = makeCurves(settings);

    PF_Rect area = output->extent_hint;
    // Without the copy the output would hold stale pixels wherever the pass
    // leaves a pixel alone: report the frame as not made instead.
    if (const PF_Err err = in->utils->copy(in->effect_ref, input, output, &area, &area)) return err;

    const Extent e = processedExtent(*input, *output);
    if (e.width < 3 || e.height < 3) return PF_Err_NONE;
    pixelPass(Context<Pixel>(*input, *output, e.width, e.height, settings, curves));
    return PF_Err_NONE;
  }
};

}  // namespace qz
