// The inner loops of the fast blur, built twice: for the x86-64 baseline and
// for processors with AVX2, chosen once at run time. Each lane is plain IEEE
// double arithmetic in the same order in both builds (no contraction), so the
// two give the same bits; a test checks that.
//
// A pass down the columns gives, for one row, either a window of block prefix
// rows (see box.h) or, for the first pass over 8- and 16-bit pixels, a
// running sum over the pixel rows themselves: their premultiplied values are
// whole numbers, so that sum is exact. Each kernel adds what it computes
// straight into the prefix sums of the next pass, so no row of plain values is
// stored between passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host_api.h"

namespace qz::host::blur {

// The sum of one window of prefix rows: (e - l) + h, or e - l when h is null.
struct Window {
  const double* e;
  const double* l;
  const double* h;
};

// The value of one pass down the columns at one row: N + f (W - N) for the
// narrow sum N and the wide one W, or N alone when f = 0.
//  - from prefix rows: N and W are the windows `narrow` and `wide`;
//  - running (`acc` not null): N is acc, the sum of the premultiplied pixel rows
//    a - n ... a + n, and W - N the rows `before` (a - n - 1) and `after`
//    (a + n + 1). The kernel then moves acc on to row a + 1: + after - `leaving`
//    (a - n). These rows are the image's own pixels, premultiplied as they are
//    read (whole numbers, at most 32768 x 32768, so exact); rows outside the
//    image are zero.
struct Down {
  Window narrow, wide;
  double* acc;
  const void* before;
  const void* after;
  const void* leaving;
  double f;
};

// The box along the rows (Box of box.h, in plain numbers).
struct AlongBox {
  long n;
  double f;
  long block;
};

// A row of prefix sums along x covers [alongFirst(box), width + box.n] and is
// addressed by x, so its buffer starts alongPad(box) pixels before x = 0.
long alongFirst(const AlongBox& box);
inline long alongPad(const AlongBox& box) { return 3 * box.n + 5; }
inline long alongLength(const AlongBox& box, long width) { return alongPad(box) + width + box.n + 2; }

// The loops for one pixel type.
struct DepthKernels {
  // p = prev + the premultiplied pixels (px null: a row outside the image,
  // adding nothing); prev null: p starts a block.
  void (*pull)(const void* px, const double* prev, double* p, long width);
  // acc += a row of pixels premultiplied (8 and 16 bits only).
  void (*add)(const void* px, double* acc, long width);
  // p = prev (or 0 when null) + the value of `down`, for `width` pixels.
  void (*downPull)(const Down& down, const double* prev, double* p, long width);
  // The value of `down` at x = 0 ... width - 1, summed along the row into the
  // prefix row `along` (x addressed as above).
  void (*downAlong)(const Down& down, long width, const AlongBox& box, double* along);
  // The last pass along a row turned back into pixels: alpha times
  // `alphaScale`, colour divided by the summed alpha (0 where that is 0).
  void (*store)(const double* in, long width, const AlongBox& box, void* px, double alphaScale);
};

// One box of a whole radius over 8-bit pixels, in 32-bit whole numbers: the
// sums are the very values the general loops reach in double, and the last
// step to pixels is theirs, so the bytes are the same.
struct WholeKernels8 {
  // acc (4 per pixel) += the premultiplied pixels of `enter` - those of
  // `leave`; a null row adds or takes nothing.
  void (*slide)(std::uint32_t* acc, const PF_Pixel8* enter, const PF_Pixel8* leave, long width);
  // The box of radius n along `sums` (which reads as zero for n + 1 pixels
  // before x = 0 and after the row), into pixels as DepthKernels::store does.
  // Every window sum must be below 2^31. Unless `keep` is null, the row's
  // pixels as they were go there first (the caller still needs them).
  void (*store)(const std::uint32_t* sums, long width, long n, PF_Pixel8* px, PF_Pixel8* keep, double alphaScale);
};

struct Kernels {
  DepthKernels u8, u16, f32;
  // One pass along a row: the prefix row `in` gives the values that are summed
  // into the prefix row `out`.
  void (*alongAlong)(const double* in, long width, const AlongBox& box, double* out);
  WholeKernels8 whole8;
};

// The fastest build this processor runs (or the baseline one where a test
// asks for it: host/testing.h).
const Kernels& kernels();
// Whether the faster build exists on this processor.
bool haveWideKernels();

}  // namespace qz::host::blur
