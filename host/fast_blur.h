// The host's fast blur (AEGP_FastBlur): a separable box blur of a world in place.
#pragma once

#include "frame/host_api.h"
#include "host/image.h"

namespace qz::host {

// Low quality is one box pass of `radius` per axis, high quality three of
// radius / sqrt(3). Colour is weighted by alpha; pixels outside the image are
// transparent zero; radius 0 (or less, or not a number) changes nothing.
// `bands` row blocks are blurred on threads of their own; 0 lets the host choose
// by the machine. The result is the same, bit for bit, for every number of bands.
// Throws std::bad_alloc when its working memory cannot be had; the image is then
// unchanged.
void fastBlur(Image& image, double radius, PF_Quality quality, int bands);

// The number of bands fastBlur(image, ...) uses when left to choose.
int defaultBlurBands(const Image& image);

}  // namespace qz::host
