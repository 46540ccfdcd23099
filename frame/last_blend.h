// The last pixel blended and what it became. A blended pixel depends only on
// its input, its output so far and its N mask alphas, all compared bit for
// bit: inside flat areas and wide mask plateaus neighbours repeat them, and
// take the result without the blends.
#pragma once

#include <cstddef>
#include <cstring>

#include "frame/depth.h"

namespace qz {

template <class Pixel, std::size_t N>
class LastBlend {
 public:
  using Channel = typename Depth<Pixel>::Channel;

  bool find(const Pixel& src, const Pixel& dst, const Channel (&alpha)[N], Pixel& out) const {
    if (!known_ || std::memcmp(&src, &src_, sizeof(Pixel)) != 0 || std::memcmp(&dst, &dst_, sizeof(Pixel)) != 0 ||
        std::memcmp(alpha, alpha_, sizeof alpha_) != 0)
      return false;
    out = out_;
    return true;
  }
  void keep(const Pixel& src, const Pixel& dst, const Channel (&alpha)[N], const Pixel& out) {
    known_ = true;
    src_ = src, dst_ = dst, out_ = out;
    std::memcpy(alpha_, alpha, sizeof alpha_);
  }

 private:
  bool known_ = false;
  Pixel src_{}, dst_{}, out_{};
  Channel alpha_[N]{};
};

}  // namespace qz
