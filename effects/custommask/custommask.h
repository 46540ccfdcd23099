// CustomMask: the layer's alpha as a silhouette of one colour, softened by the
// host's fast blur.
#pragma once

#include <string_view>

#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/params.h"
#include "frame/scratch_world.h"
#include "frame/suites.h"
#include "effects/custommask/silhouette.h"

namespace qz {

struct CustomMaskParams {
  PF_Pixel8 color8;
  PF_Pixel16 color16;
  PF_PixelFloat colorFloat;
  double amount;
};

struct CustomMask {
  static constexpr std::string_view name = "QZ_CustomMask_01_";
  using Params = CustomMaskParams;

  static void describe(ParamTable<CustomMaskParams>& t) {
    using P = CustomMaskParams;
    t.colour(names(sjis("マスク色"), "Mask colour"), PF_Pixel8{255, 255, 255, 255},
             colourField(&P::color8, &P::color16, &P::colorFloat))
        .about("シルエットの色。レイヤー自身の色は使われず、アルファだけが使われます。",
               "The colour of the silhouette; of the layer only its alpha is used, never its colours.")
        .floatSlider(names(sjis("ぼかし量"), "Softness (px)"), {0, 100}, {0, 100}, 0, field(&P::amount))
        .inPixels()
        .about("シルエットをやわらげるぼかしの半径（ピクセル）。0 ではレイヤーのアルファのままの縁です。",
               "Radius in pixels of the blur that softens the silhouette; at 0 its edge is the layer's alpha as "
               "it is.");
  }

  // Only the input's alpha is read. A scratch world that cannot be had, or a
  // host copy or blur that fails, leaves the frame unmade and says so.
  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const CustomMaskParams* p) {
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;
    SuiteHandler suites(in->pica_basicP);
    ScratchWorld scratch(suites, name, Depth<Pixel>::worldType, extent.width, extent.height);
    if (!scratch) return PF_Err_OUT_OF_MEMORY;

    // The scratch world is exactly the extent and every pixel of it is written
    // here, so it needs no clearing first.
    const Pixel& colour = atDepth<Pixel>(p->color8, p->color16, p->colorFloat);
    for (int y = 0; y < extent.height; ++y)
      custommask::silhouetteRow(row<Pixel>(*input, y), row<Pixel>(scratch.world(), y), extent.width, colour);
    if (const PF_Err err = scratch.blur(p->amount, PF_MF_Alpha_PREMUL, PF_Quality_HI)) return err;
    PF_Rect area{0, 0, extent.width, extent.height};
    return in->utils->copy(in->effect_ref, &scratch.world(), output, &area, &area);
  }
};

}  // namespace qz
