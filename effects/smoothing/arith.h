// The per-depth arithmetic of the smoothing: edge limits and difference checks,
// ramp values, averages, mixes and clamps. 8- and 16-bit work in integers (or
// doubles truncated when stored), float in doubles stored as single precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "frame/depth.h"

namespace qz::smoothing {

template <class Pixel>
struct Arith {
  using D = Depth<Pixel>;
  using Channel = typename D::Channel;
  static constexpr bool isFloat = D::isFloat;
  // Sums and intermediate averages: whole numbers until stored, or doubles.
  using Acc = std::conditional_t<isFloat, double, std::int64_t>;
  using Limit = std::conditional_t<isFloat, double, std::int64_t>;

  // Thresholds are percentages; a larger one makes smaller steps count.
  static Limit alphaLimit(double threshold) {
    if constexpr (isFloat) {
      const double t = 1 - threshold / 100;
      return t * t;
    } else if constexpr (D::bits == 8) {
      const double t = 255 - threshold / 100 * 255;
      return static_cast<Limit>(std::trunc(std::trunc(t) * t));
    } else {
      return static_cast<Limit>(std::trunc(32768 - threshold / 100 * 32768));
    }
  }
  static Limit colourLimit(double threshold) {
    if constexpr (isFloat) {
      const double t = 3 * (1 - threshold / 100);
      return t * t;
    } else if constexpr (D::bits == 8) {
      const double u = 3 * (255 - threshold / 100 * 255);
      return static_cast<Limit>(std::trunc(std::trunc(u) * u));
    } else {
      return static_cast<Limit>(std::trunc(3 * (32768 - threshold / 100 * 32768)));
    }
  }

  // 8-bit and float compare squared steps, 16-bit absolute ones.
  static Acc step(Channel a, Channel b) {
    if constexpr (D::bits == 16) {
      return std::llabs(static_cast<Acc>(a) - static_cast<Acc>(b));
    } else {
      const Acc d = static_cast<Acc>(a) - static_cast<Acc>(b);
      return d * d;
    }
  }
  static bool alphaDiffers(Channel a, Channel b, Limit limit) { return step(a, b) > limit; }
  static bool colourDiffers(const Pixel& p, const Pixel& q, Limit limit) {
    return step(p.red, q.red) + step(p.green, q.green) + step(p.blue, q.blue) > limit;
  }

  static Acc wide(Channel c) { return static_cast<Acc>(c); }
  static Acc brightness(const Pixel& p) { return wide(p.red) + wide(p.green) + wide(p.blue); }

  // The value a ramp weight stands for: gA / 1024 of a, the rest of b.
  static Channel ramp(std::int32_t gA, Channel a, Channel b) {
    if constexpr (isFloat) {
      return static_cast<Channel>((gA * static_cast<double>(a) + (1024 - gA) * static_cast<double>(b)) *
                                  0.0009765625);
    } else {
      return static_cast<Channel>((gA * wide(a) + (1024 - gA) * wide(b)) >> 10);
    }
  }

  // sum / 3.0, / 5.0 or / 10.0.
  static Acc divide(Acc sum, double by) {
    if constexpr (isFloat) return sum / by;
    else return static_cast<Acc>(std::trunc(static_cast<double>(sum) / by));
  }
  // sum >> 2 or >> 4 (a quarter or a sixteenth at float).
  static Acc shift(Acc sum, int bits) {
    if constexpr (isFloat) return sum * (bits == 2 ? 0.25 : 0.0625);
    else return sum >> bits;
  }
  // An integer division that truncates (exact at float).
  static Acc divideWhole(Acc sum, int by) { return sum / by; }

  // a × (1 − w) + b × w.
  static Channel mix(Acc a, Acc b, double w) {
    const double v = static_cast<double>(a) * (1 - w) + static_cast<double>(b) * w;
    if constexpr (isFloat) return static_cast<Channel>(v);
    else return static_cast<Channel>(std::trunc(v));
  }

  static Channel store(Acc v) { return static_cast<Channel>(v); }

  // A copied colour channel kept within 0 … MAX.
  static Channel clamp(Channel c) {
    if constexpr (isFloat) return c < 0 ? 0.0f : c > 1 ? 1.0f : c;
    else return c > D::max ? D::max : c;
  }
};

}  // namespace qz::smoothing
