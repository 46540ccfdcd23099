// Whether an input pixel has the region colour. Alpha never takes part.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/host_api.h"

namespace qz {

// 8 and 16 bits: red, green and blue equal.
template <class Pixel>
class RegionMatch {
 public:
  explicit RegionMatch(const Pixel& colour) : c_(colour) {}
  bool operator()(const Pixel& p) const {
    return ((p.red ^ c_.red) | (p.green ^ c_.green) | (p.blue ^ c_.blue)) == 0;
  }

 private:
  Pixel c_;
};

// 8 bits: the same, on whole pixels as words, which vectorises.
template <>
class RegionMatch<PF_Pixel8> {
 public:
  explicit RegionMatch(const PF_Pixel8& colour) : key_(word(colour) & kColour) {}
  bool operator()(const PF_Pixel8& p) const { return (word(p) & kColour) == key_; }

 private:
  static_assert(std::endian::native == std::endian::little && sizeof(PF_Pixel8) == 4);
  static constexpr std::uint32_t kColour = 0xFFFFFF00u;  // all but alpha, the first byte
  static std::uint32_t word(const PF_Pixel8& p) {
    std::uint32_t w;
    std::memcpy(&w, &p, sizeof w);
    return w;
  }
  std::uint32_t key_;
};

// Float: the channels agree once rounded to a multiple of 1/10000. The three
// rounded channels are compared one by one, never folded into one number,
// where a channel of 1.0 (10000 steps) would carry into the next and make
// different colours look alike.
template <>
class RegionMatch<PF_PixelFloat> {
 public:
  explicit RegionMatch(const PF_PixelFloat& colour)
      : r_(steps(colour.red)), g_(steps(colour.green)), b_(steps(colour.blue)) {}
  bool operator()(const PF_PixelFloat& p) const {
    return steps(p.red) == r_ && steps(p.green) == g_ && steps(p.blue) == b_;
  }

  // trunc(v * 10000 + 0.5) in double, as a 32-bit integer; values beyond its
  // range saturate, and NaN takes the lowest value, which no colour of the
  // parameter (0 ... 1) ever has.
  static std::int32_t steps(float v) {
    const double s = static_cast<double>(v) * 10000.0 + 0.5;
    if (!(s > -2147483648.0)) return INT32_MIN;
    if (s >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(s);
  }

 private:
  std::int32_t r_, g_, b_;
};

}  // namespace qz
