// The host's fast blur (AEGP_FastBlur): a separable box blur of a world's
// pixels in place.
#pragma once

#include "frame/host_api.h"
#include "host/blur/helper_threads.h"
#include "host/blur/pixels.h"

namespace qz::host {

// Low quality is one box pass of `radius` per axis, high quality three of
// radius / sqrt(3). Colour is weighted by alpha; pixels outside the image are
// transparent zero; radius 0 (or less, or not a number) changes nothing.
// Only the part within the kernel's reach of a pixel whose alpha is not 0 is
// blurred; the rest becomes transparent zero, as its blur would be. That part's
// rows are cut into `bands` blocks, blurred on threads of their own; 0 lets
// the host choose by the part's size and the blur's share of the processors:
// the blurs under way at once share them, or (when more) the `alongside`
// pieces of work the caller knows of, such as the renders under way, the
// blur's own among them. The result is the same, bit for bit, for every
// number of bands.
// Throws std::bad_alloc when its working memory cannot be had; the image is then
// unchanged.
void fastBlur(const blur::Pixels& image, double radius, PF_Quality quality, int bands, int alongside = 1);
// The same, with the bands beyond the first on `helpers` (the call above
// borrows a set for the blur's length from sets kept by the process: one per
// blur under way).
void fastBlur(const blur::Pixels& image, double radius, PF_Quality quality, int bands, HelperThreads& helpers,
              int alongside = 1);
// As many helpers as a blur can use.
int maxBlurHelpers();

// Whether fastBlur(image, radius, quality, ...) takes its fastest loops, which
// sum whole numbers, over an image whose every part is within the blur's
// reach of a visible pixel.
bool blurSumsWholeNumbers(const blur::Pixels& image, double radius, PF_Quality quality);

// The number of bands fastBlur(image, ...) uses when left to choose, for an
// image whose every part is within the blur's reach of a visible pixel.
int defaultBlurBands(const blur::Pixels& image);

}  // namespace qz::host
