// The eased ramp that replaces a hard step, laid along a row or a column
// through the current pixel.
#pragma once

#include <cmath>

#include "effects/smoothing/curves.h"

namespace qz::smoothing {

struct RampShape {
  int at;             // the current pixel's position along the line
  int size;           // width for a row, height for a column
  int before, after;  // run lengths on the two sides
  double stretch;     // the stage's p
  double spread;      // 0.1 for alpha, 0.2 for colour
  bool afterDiffers;  // the right (or lower) neighbour is the differing one
};

// Calls put(position, gA) from the first to the last covered position, where
// gA / 1024 is the share of the before-end's value (the rest is the after-end's).
template <class Put>
void layRamp(const RampShape& r, const Curve& curve, Put put) {
  double hB = ((r.before + 1) / 2) * r.stretch;
  double hA = ((r.after + 1) / 2) * r.stretch;
  const int first = r.at - static_cast<int>(hB);
  int last = r.at + static_cast<int>(hA);
  if (last > r.size - 1) last = r.size - 1;
  hB += 0.01;
  hA += 0.01;
  const double e0 = r.spread / (hB + hA + 0.1);
  const double e1 = 1 - e0;
  const double span = e1 - e0;
  const double partB = span * hB / (hB + hA);
  const int stepB = static_cast<int>(partB / hB * 1023);
  const int stepA = static_cast<int>((span - partB) / hA * 1023);

  // Walking down from e1 with the after-neighbour differing gives weight g to
  // the before-end; walking up from e0 gives it to the after-end.
  const int direction = r.afterDiffers ? -1 : 1;
  int index = static_cast<int>((r.afterDiffers ? e1 : e0) * 1023);
  auto weight = [&] {
    const int i = index < 0 ? 0 : index > kCurveSize - 1 ? kCurveSize - 1 : index;
    const std::int32_t g = curve[i];
    return r.afterDiffers ? g : 1024 - g;
  };
  for (int pos = first; pos < r.at; ++pos) {
    // A run is never longer than the way to the border plus one, which keeps
    // the start inside the image; clipped all the same.
    if (pos >= 0) put(pos, weight());
    index += direction * stepB;
  }
  for (int pos = r.at; pos <= last; ++pos) {
    put(pos, weight());
    index += direction * stepA;
  }
}

}  // namespace qz::smoothing
