// Blur: the whole layer through the host's fast blur, at a size and a quality.
#pragma once

#include <cmath>
#include <string_view>

#include "frame/depth.h"
#include "frame/params.h"
#include "frame/scratch_world.h"
#include "frame/suites.h"

namespace qz {

struct BlurParams {
  double size;
  double quality;  // popup entry: 1 low, 2 high
};

namespace blur {

inline constexpr auto kQualities = sjis("低品質|高品質");

// Whole pixels at 8 and 16 bits (2.7 blurs by 2), the size as it is at float.
template <class Pixel>
inline double radiusOf(const BlurParams& p) {
  return Depth<Pixel>::isFloat ? p.size : std::trunc(p.size);
}
inline PF_Quality qualityOf(const BlurParams& p) { return p.quality == 1.0 ? PF_Quality_LO : PF_Quality_HI; }

}  // namespace blur

struct Blur {
  static constexpr std::string_view name = "QZ_Blur_01_";
  using Params = BlurParams;

  static void describe(ParamTable<BlurParams>& t) {
    t.floatSlider(names(sjis("ブラーサイズ"), "Blur size (px)"), {0, 255}, {0, 255}, 0, field(&BlurParams::size))
        .inPixels()
        .about("ぼかしの半径（ピクセル）。8・16 ビットでは整数に切り捨て（2.7 は 2）、浮動小数点ではそのままです。",
               "Radius of the blur in pixels: whole pixels at 8 and 16 bits (2.7 blurs by 2), as set in float.")
        .popup(names(sjis("ブラー品質"), "Blur quality"), blur::kQualities.c_str(), "Low|High", 2, field(&BlurParams::quality))
        .about("ホストのぼかしの品質（低品質・高品質）。", "Quality of the host's blur: low or high.");
  }

  // A scratch world that cannot be had, or a host copy or blur that fails,
  // leaves the frame unmade and says so.
  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const BlurParams* p) {
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;
    SuiteHandler suites(in->pica_basicP);
    ScratchWorld scratch(suites, name, Depth<Pixel>::worldType, extent.width, extent.height);
    if (!scratch) return PF_Err_OUT_OF_MEMORY;
    PF_Rect area{0, 0, extent.width, extent.height};
    if (const PF_Err err = in->utils->copy(in->effect_ref, input, &scratch.world(), &area, &area)) return err;
    if (const PF_Err err = scratch.blur(blur::radiusOf<Pixel>(*p), PF_MF_Alpha_PREMUL, blur::qualityOf(*p))) return err;
    return in->utils->copy(in->effect_ref, &scratch.world(), output, &area, &area);
  }
};

}  // namespace qz
