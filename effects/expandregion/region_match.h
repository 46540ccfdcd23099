// Whether an input pixel has the region colour. Alpha never takes part.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/exact_colour.h"
#include "frame/host_api.h"

namespace qz::expandregion {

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

// Float: the frame's exact colour identity, channels rounded to 1/10000 and
// compared one by one (exact_colour.h answers it with comparisons).
template <>
class RegionMatch<PF_PixelFloat> {
 public:
  explicit RegionMatch(const PF_PixelFloat& colour) : match_(colour) {}
  bool operator()(const PF_PixelFloat& p) const { return match_(p); }

 private:
  ColourMatch<PF_PixelFloat> match_;
};

}  // namespace qz::expandregion
