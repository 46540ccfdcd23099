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

  static void describe(ParamTable<SmoothingParams>& t) { describeSmoothing(t); }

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
