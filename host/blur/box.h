// One box pass of the host's fast blur, and the window sums it is made of.
//
// A box of radius n + f weighs its 2n + 1 central taps 1 and the two next taps
// f. Its sums come from prefix sums that restart at every block of `block`
// positions, blocks counted from position 0 of the line. A window never spans
// more than two blocks, so each sum holds only the values near it: no drift
// along a line, an all-zero window sums to exactly zero, and a window's sum is
// made of the same additions wherever a run over the line begins. Splitting the
// work over threads therefore cannot change a single bit of the result.
#pragma once

#include <cmath>

namespace qz::host::blur {

struct Box {
  long n = 0;      // whole part of the radius, at most the line length
  double f = 0;    // weight of the two edge taps
  long block = 3;  // 2n + 3: the widest window, edge taps included

  // The box of `radius` over lines of `length` positions. A box that covers the
  // whole line from every position is cut to that: its edge taps and anything
  // beyond them fall outside, where pixels count as zero.
  static Box of(double radius, long length) {
    Box b;
    if (radius >= double(length)) {
      b.n = length;
      b.f = 0;
    } else {
      b.n = static_cast<long>(std::floor(radius));
      b.f = radius - double(b.n);
    }
    b.block = 2 * b.n + 3;
    return b;
  }

  // First position of the block holding p (p may be negative).
  long blockStart(long p) const {
    const long q = p >= 0 ? p / block : -((-p + block - 1) / block);
    return q * block;
  }
  long blockEnd(long p) const { return blockStart(p) + block - 1; }
};

// Sum of the values in (lo, hi] from the block prefix sums P, for hi - lo <= block:
// P(hi) - P(lo) inside one block, else the rest of lo's block plus P(hi).
// Written as (E - P(lo)) + H with E = P(hi), H = 0 in the first case, so that one
// loop serves both; adding zero changes no bit.
struct WindowRows {
  long end;      // where E is read: hi, or the end of lo's block
  bool split;    // whether H = P(hi) is added
};

inline WindowRows windowOf(const Box& box, long lo, long hi) {
  const long e = box.blockEnd(lo);
  return e >= hi ? WindowRows{hi, false} : WindowRows{e, true};
}

}  // namespace qz::host::blur
