// A per-value function of one channel, looked up at 8 and 16 bits: a frame
// has millions of pixels but only MAX + 1 values per channel, so the function
// is taken once per value rather than once per pixel. The table holds the very
// same doubles the function gives; a value beyond MAX (16-bit channels can hold
// it) and every float value are computed as asked.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "frame/depth.h"
#include "frame/kept_memory.h"

namespace qz {

template <class Pixel, class F>
class ChannelTable {
  using Channel = typename Depth<Pixel>::Channel;

 public:
  explicit ChannelTable(F f) : f_(std::move(f)) {
    if constexpr (!Depth<Pixel>::isFloat) {
      table_.resize(static_cast<std::size_t>(Depth<Pixel>::max) + 1);
      for (std::size_t a = 0; a < table_.size(); ++a) table_[a] = f_(static_cast<Channel>(a));
    }
  }

  double operator()(Channel a) const {
    if constexpr (!Depth<Pixel>::isFloat)
      if (a < table_.size()) return table_[a];
    return f_(a);
  }

 private:
  F f_;
  KeptVector<double> table_;
};

}  // namespace qz
