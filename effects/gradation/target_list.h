// The target colours of one blur channel, in target order.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "frame/colour_slots.h"
#include "frame/exact_colour.h"

namespace qz::gradation {

constexpr int kGradationTargets = 16;
constexpr int kBlurChannels = 8;

// A pixel takes the colour of the first target it matches. A target whose key
// an earlier one already has can never be first, so it is not kept.
template <class Pixel>
class TargetList {
 public:
  // The targets whose channel entry (1-based) selects `channel`; an entry
  // outside 1 ... 8 selects no channel.
  TargetList(const PF_Pixel8* t8, const PF_Pixel16* t16, const PF_PixelFloat* tf, const std::uint8_t* entry,
             int channel) {
    for (int t = 0; t < kGradationTargets; ++t) {
      if (entry[t] != channel + 1) continue;
      const Pixel colour = atDepth<Pixel>(t8[t], t16[t], tf[t]);
      const ColourKey key = colourKey(colour);
      if (std::find(keys_.begin(), keys_.begin() + count_, key) != keys_.begin() + count_) continue;
      keys_[static_cast<std::size_t>(count_)] = key;
      matches_[static_cast<std::size_t>(count_)].emplace(colour);
      colours_[static_cast<std::size_t>(count_++)] = colour;
    }
  }

  bool empty() const { return count_ == 0; }

  // The first target with the pixel's colour, or nullptr.
  const Pixel* match(const Pixel& p) const {
    for (int k = 0; k < count_; ++k)
      if ((*matches_[static_cast<std::size_t>(k)])(p)) return &colours_[static_cast<std::size_t>(k)];
    return nullptr;
  }

 private:
  std::array<ColourKey, kGradationTargets> keys_{};
  std::array<std::optional<ColourMatch<Pixel>>, kGradationTargets> matches_{};
  std::array<Pixel, kGradationTargets> colours_{};
  int count_ = 0;
};

}  // namespace qz::gradation
