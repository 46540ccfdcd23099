// Diffusion's last step: the four blurred masks laid over the output, one
// after the other, each in the blend mode at the weight its alpha gives.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "effects/diffusion/blend.h"
#include "effects/diffusion/spread.h"
#include "frame/channel_table.h"
#include "frame/depth.h"
#include "frame/exact_colour.h"
#include "frame/last_blend.h"
#include "frame/zero_alpha.h"

namespace qz::diffusion {

// min(1, alpha x intensity x S), the weight of a mask's alpha.
template <class Pixel>
struct IntensityWeight {
  double intensity;
  double operator()(typename Depth<Pixel>::Channel a) const {
    return std::min(1.0, double(a) * intensity * scaleOf<Pixel>());
  }
};

template <class Pixel>
class MaskWeight : public ChannelTable<Pixel, IntensityWeight<Pixel>> {
 public:
  explicit MaskWeight(double intensity) : ChannelTable<Pixel, IntensityWeight<Pixel>>({intensity}) {}
};

// At 8 bits a channel's blend depends only on the mask alpha and the channel
// itself, so all 256 x 256 results of each channel are made once per frame:
// a frame has millions of pixels and four masks. Channels whose diffusion
// colour is the same (white, black, greys) share one table: a third of the
// work, and of the cache the lookups need. Alphas whose weight is below 0.001
// leave the channel, as the per-pixel blend does.
template <std::int32_t M>
class Blend8Table {
 public:
  Blend8Table(const MaskWeight<PF_Pixel8>& weight, const double (&D)[3]) {
    constexpr double S = scaleOf<PF_Pixel8>(), MAX = Depth<PF_Pixel8>::max;
    double w[256];
    for (int a = 0; a < 256; ++a) {
      w[a] = weight(static_cast<A_u_char>(a));
      skip_[a] = w[a] < 0.001;
    }
    int made = 0;
    for (int c = 0; c < 3; ++c) {
      int same = 0;
      while (same < c && D[same] != D[c]) ++same;
      if (same < c) {
        channel_[c] = channel_[same];
        continue;
      }
      Table& table = out_[made++];
      channel_[c] = &table;
      for (int a = 0; a < 256; ++a) {
        if (skip_[a]) continue;
        for (int o = 0; o < 256; ++o)
          table[a][o] = storeChannel<PF_Pixel8>(blendChannelIn<M>(double(o), D[c], w[a], S, MAX));
      }
    }
  }
  Blend8Table(const Blend8Table&) = delete;
  Blend8Table& operator=(const Blend8Table&) = delete;

  bool skips(A_u_char a) const { return skip_[a]; }
  void apply(A_u_char a, PF_Pixel8& o) const {
    o.red = (*channel_[0])[a][o.red], o.green = (*channel_[1])[a][o.green], o.blue = (*channel_[2])[a][o.blue];
  }

 private:
  using Table = A_u_char[256][256];
  std::array<bool, 256> skip_{};
  Table out_[3]{};
  const Table* channel_[3] = {};
};

// The enabled ignore colours. Flat artwork holds long runs of one pixel
// value: a pixel equal bit for bit to the last one decided is decided as that
// one was, whichever pixels were passed over between them.
template <class Pixel>
class IgnoreRun {
 public:
  void add(const Pixel& colour) { matches_.emplace_back(colour); }
  bool operator()(const Pixel& p) {
    if (matches_.empty()) return false;
    if (!known_ || std::memcmp(&p, &last_, sizeof(Pixel)) != 0) {
      known_ = true;
      last_ = p;
      decided_ = false;
      for (const ColourMatch<Pixel>& m : matches_)
        if (m(p)) {
          decided_ = true;
          break;
        }
    }
    return decided_;
  }

 private:
  std::vector<ColourMatch<Pixel>> matches_;
  Pixel last_{};
  bool known_ = false, decided_ = false;
};

// Every opaque pixel that is no ignore colour takes the four masks in turn,
// each blended in at its weight; weights below 0.001 leave it.
template <class Pixel>
void blendMasks(const PF_EffectWorld& input, PF_EffectWorld& output, int width, int height, const Pixel& colour,
                IgnoreRun<Pixel> ignored, double intensity, std::int32_t mode,
                const std::array<const PF_EffectWorld*, kMasks>& masks) {
  constexpr double S = scaleOf<Pixel>();
  constexpr double MAX = Depth<Pixel>::max;
  using Channel = typename Depth<Pixel>::Channel;
  const double D[3] = {double(colour.red), double(colour.green), double(colour.blue)};
  const MaskWeight<Pixel> weight(intensity);
  // A pixel none of whose masks reaches it is passed over at once, as long
  // as alpha 0 weighs nothing (an infinite intensity makes it weigh 1).
  const bool zeroSkips = weight(0) < 0.001;
  withMode(mode, [&]<std::int32_t M>() {
    std::unique_ptr<Blend8Table<M>> table;
    if constexpr (std::is_same_v<Pixel, PF_Pixel8>) table = std::make_unique<Blend8Table<M>>(weight, D);
    LastBlend<Pixel, kMasks> last;
    for (int y = 0; y < height; ++y) {
      const Pixel* src = row<Pixel>(input, y);
      Pixel* dst = row<Pixel>(output, y);
      const Pixel* mask[kMasks];
      for (int k = 0; k < kMasks; ++k) mask[k] = row<Pixel>(*masks[k], y);
      for (int x = 0; x < width; ++x) {
        const Channel alpha[kMasks] = {mask[0][x].alpha, mask[1][x].alpha, mask[2][x].alpha, mask[3][x].alpha};
        if (zeroSkips && alpha[0] == 0 && alpha[1] == 0 && alpha[2] == 0 && alpha[3] == 0) {
          x = zeroAlphaEnd(mask, x + 1, width) - 1;
          continue;
        }
        if (src[x].alpha == 0) continue;
        // Copies: the output may be the input.
        const Pixel in = src[x], before = dst[x];
        if (last.find(in, before, alpha, dst[x])) continue;
        if (!ignored(in)) {
          Pixel& o = dst[x];
          for (int k = 0; k < kMasks; ++k) {
            if constexpr (std::is_same_v<Pixel, PF_Pixel8>) {
              if (table->skips(alpha[k])) continue;
              table->apply(alpha[k], o);
            } else {
              const double w = weight(alpha[k]);
              if (w < 0.001) continue;
              o.red = storeChannel<Pixel>(blendChannelIn<M>(double(o.red), D[0], w, S, MAX));
              o.green = storeChannel<Pixel>(blendChannelIn<M>(double(o.green), D[1], w, S, MAX));
              o.blue = storeChannel<Pixel>(blendChannelIn<M>(double(o.blue), D[2], w, S, MAX));
            }
          }
        }
        last.keep(in, before, alpha, dst[x]);
      }
    }
  });
}

}  // namespace qz::diffusion
