// Flat-colour artwork of a drawn character, at any size, for the demo page and
// the benchmarks: exact fills, aliased black lines, transparent areas, a soft
// alpha edge, a gradient band and one colour meant to be keyed or replaced.
#pragma once

#include "frame/host_api.h"
#include "host/image.h"

namespace qz::samples {

// The exact fill colours (alpha, red, green, blue), so demos can name them.
inline constexpr PF_Pixel8 kSky{255, 135, 206, 235};
inline constexpr PF_Pixel8 kCloud{255, 250, 250, 250};
inline constexpr PF_Pixel8 kSkin{255, 255, 224, 196};
inline constexpr PF_Pixel8 kHair{255, 96, 56, 44};
inline constexpr PF_Pixel8 kClothes{255, 58, 86, 168};
inline constexpr PF_Pixel8 kLine{255, 0, 0, 0};
inline constexpr PF_Pixel8 kHighlight{255, 255, 255, 255};
// The ribbon: a colour found nowhere else in the picture.
inline constexpr PF_Pixel8 kKey{255, 40, 220, 90};
// The floor band runs from the first colour at the left edge to the second at
// the right, one 8-bit level at a time.
inline constexpr PF_Pixel8 kBandLeft{255, 168, 138, 108};
inline constexpr PF_Pixel8 kBandRight{255, 200, 170, 134};

// The artwork at width x height (8-bit, straight alpha). The same size always
// gives the same pixels; a zero size gives an empty image.
host::Image artwork(int width, int height);

}  // namespace qz::samples
