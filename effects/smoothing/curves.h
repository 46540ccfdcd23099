// The ramp weights: a quarter sine built once per depth and two eased curves
// rebuilt from the sliders on every render. An entry g weighs g / 1024.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace qz::smoothing {

constexpr int kCurveSize = 1024;
using Curve = std::array<std::int32_t, kCurveSize>;

// The constant is deliberately 3.141592 and the products run in this order, so
// that every entry is the same on every machine.
inline void buildSine(Curve& sine) {
  for (int i = 0; i < kCurveSize; ++i)
    sine[i] = static_cast<std::int32_t>(std::trunc(std::sin(((i * 3.141592) * 0.5) * 0.0009765625) * 1023.0));
}

// Weight w (0 … 1) blends the sine with the straight line; stretch p (1 … 1.2)
// steepens the blend, which is clipped at 1023.
inline void buildCurve(Curve& curve, const Curve& sine, double w, double p) {
  for (int i = 0; i < kCurveSize; ++i) {
    const double v = (w * sine[i] + (1 - w) * i) * p;
    curve[i] = static_cast<std::int32_t>(std::trunc(v < 1023.0 ? v : 1023.0));
  }
}

// One set per pixel depth, for the life of the process. The host never
// overlaps two renders of this plug-in, so a render may rewrite the curves of
// its depth while it uses them.
struct CurveSet {
  Curve sine{};
  Curve alpha{};
  Curve colour{};
  bool built = false;
};

template <class Pixel>
inline CurveSet curveSet{};

}  // namespace qz::smoothing
