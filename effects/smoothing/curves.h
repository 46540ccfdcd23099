// The ramp weights: a quarter sine built once for the process and two eased
// curves built from the sliders by every render for itself. An entry g weighs
// g / 1024.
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

// The sine depends on nothing, so every depth and every render shares one,
// built by the first render that needs it; the language makes the others wait
// for it and see it whole.
inline const Curve& sineTable() {
  static const Curve sine = [] {
    Curve s{};
    buildSine(s);
    return s;
  }();
  return sine;
}

// The curves of one render, its own: renders may run at once with different
// settings, and none may see another's.
struct CurveSet {
  const Curve& sine = sineTable();
  Curve alpha{};
  Curve colour{};
};

}  // namespace qz::smoothing
