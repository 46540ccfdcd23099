// ExpandRegion: grows the area painted in one exact colour by a number of
// pixels, optionally hiding everything else.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/expandregion/region_match.h"
#include "effects/expandregion/region_rows.h"
#include "effects/expandregion/square_growth.h"
#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/params.h"

namespace qz {

// Holds one copy of the region colour for each pixel depth, and render reads the one that fits its
// Pixel. It copies the input to the output, marks the matching input pixels row by row, and paints
// the square-grown area over that copy, so pixels it doesn't touch keep their input values.
struct ExpandRegionParams {
  PF_Pixel8 color8;
  PF_Pixel16 color16;
  PF_PixelFloat colorFloat;
  std::int32_t expand;
  std::uint8_t transparent;
};

struct ExpandRegion {
  static constexpr std::string_view name = "QZ_ExpandRegion_01_";
  using Params = ExpandRegionParams;

  static void describe(ParamTable<ExpandRegionParams>& t) {
    using P = ExpandRegionParams;
    t.colour(names("regionColor"), {255, 255, 255, 255}, colourField(&P::color8, &P::color16, &P::colorFloat))
        .about("広げる領域の色（完全一致）。広げた部分はこの色で不透明に塗られます。",
               "The exact colour whose area grows; the grown area is painted in it, fully opaque.")
        .intSlider(names("expand"), {0, 20}, {0, 20}, 0, field(&P::expand))
        .inPixels()
        .about("領域を何ピクセル広げるか。縦横とも同じだけ、正方形状に広がります。",
               "How many pixels the region grows, in columns and rows alike (a square growth).")
        .checkbox(names("transparent"), "enable", false, field(&P::transparent))
        .about("オンでは、ほかの色のピクセルをすべて先に透明にし、広げた領域だけが見えます。",
               "When on, every pixel of any other colour is made transparent first, so only the grown region "
               "stays visible.");
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const ExpandRegionParams* p) {
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;

    const Pixel& colour = atDepth<Pixel>(p->color8, p->color16, p->colorFloat);
    const expandregion::RegionMatch<Pixel> inRegion(colour);
    // Matching ignores alpha, so even a fully transparent pixel with the region's red, green and
    // blue counts and is painted opaque.
    Pixel paint = colour;
    paint.alpha = Depth<Pixel>::max;
    const bool clear = p->transparent != 0;

    // growSquare returns without emitting a row for a negative distance, so the hiding has to
    // happen here. Region pixels keep their own alpha on this path, whereas a distance of 0
    // repaints them opaque.
    if (p->expand < 0) {  // a negative distance gives rectangles without rows: nothing grows
      if (!clear) return PF_Err_NONE;
      for (int y = 0; y < extent.height; ++y) {
        const Pixel* src = row<Pixel>(*input, y);
        Pixel* dst = row<Pixel>(*output, y);
        for (int x = 0; x < extent.width; ++x)
          if (!inRegion(src[x])) dst[x].alpha = 0;
      }
      return PF_Err_NONE;
    }

    const PF_EffectWorld& source = *input;
    PF_EffectWorld& target = *output;
    const int width = extent.width;
    // With expand 1, a lone region pixel at (5, 5) paints columns 4 to 6 of rows 4 to 6, clipped
    // to the extent.
    expandregion::growSquare(
        width, extent.height, p->expand,
        [&source, width, inRegion](int y, std::uint8_t* mask) {
          // Rows are marked ahead of painting: with expand 2, rows 0 to 2 are read before row 0 is
          // emitted.
          expandregion::markRegion(row<Pixel>(source, y), mask, width, inRegion);
        },
        // Every region pixel lies in the grown area, so whatever lies outside it
        // is hidden when asked.
        [&target, width, paint, clear](int y, const std::uint32_t* cover) {
          // cover holds counts of widened rows, not flags, so values above 1 are normal and only
          // zero means outside.
          expandregion::paintRow(row<Pixel>(target, y), cover, width, paint, clear);
        });
    return PF_Err_NONE;
  }
};

}  // namespace qz
