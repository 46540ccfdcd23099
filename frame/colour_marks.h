// Rows of pixels marked by exact colour: 1 where a pixel has one of a few
// colours (alpha never takes part), 0 elsewhere. The byte maps that masks are
// grown from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "frame/depth.h"
#include "frame/exact_colour.h"
#include "frame/pixel_lanes.h"
#include "frame/pixel_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

// Which pixels have one of the colours, asked of many rows.
template <class Pixel>
class ColourMarks {
 public:
  template <class Colours>
  explicit ColourMarks(const Colours& colours) {
    for (const Pixel& c : colours) {
      matches_.emplace_back(c);
#if defined(__SSE2__)
      if constexpr (!Depth<Pixel>::isFloat) {
        Pixel key = c;
        key.alpha = {};
        keys_.push_back({repeatedLanes(key)});
      }
#endif
    }
  }

  // out[x] for the width pixels of a row.
  void mark(const Pixel* src, int width, std::uint8_t* out) const {
    int x = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Pixel, PF_Pixel8>) x = markWords8(src, width, out);
    else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) x = markWords16(src, width, out);
#endif
    // Float keys round each channel, and a run of pixels equal bit for bit is
    // decided once, at its first pixel.
    decideByRuns(src + x, width - x, out + x, [&](const Pixel& p) {
      return std::any_of(matches_.begin(), matches_.end(), [&](const ColourMatch<Pixel>& m) { return m(p); });
    });
  }

 private:
#if defined(__SSE2__)
  // The colour channels as one vector lane mask, and each key in every lane
  // (repeatedLanes): a pixel matches where its bits under the mask equal a key's.
  static constexpr auto kAll = std::numeric_limits<typename Depth<Pixel>::Channel>::max();

  // The equality of the masked pixels in v with any key, as lanes of all
  // ones or zeros of the width of a 32-bit word.
  __m128i anyKey32(__m128i v, __m128i colourLanes) const {
    v = _mm_and_si128(v, colourLanes);
    __m128i hit = _mm_setzero_si128();
    for (const Lanes& k : keys_) hit = _mm_or_si128(hit, _mm_cmpeq_epi32(v, k.v));
    return hit;
  }

  // Sixteen pixels at a time; returns where the rest begins.
  int markWords8(const PF_Pixel8* src, int width, std::uint8_t* out) const {
    const __m128i colourLanes = repeatedLanes(PF_Pixel8{0, kAll, kAll, kAll});
    const __m128i one = _mm_set1_epi8(1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
      __m128i m[4];
      for (int j = 0; j < 4; ++j)
        m[j] = anyKey32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4 * j)), colourLanes);
      const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(bytes, one));
    }
    return x;
  }

  // Eight pixels at a time: both 32-bit halves of a pixel must match.
  int markWords16(const PF_Pixel16* src, int width, std::uint8_t* out) const {
    const __m128i colourLanes = repeatedLanes(PF_Pixel16{0, kAll, kAll, kAll});
    const __m128i one = _mm_set1_epi8(1);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      __m128i m[4];
      for (int j = 0; j < 4; ++j) {
        const __m128i v =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 2 * j)), colourLanes);
        __m128i hit = _mm_setzero_si128();
        for (const Lanes& k : keys_) {
          const __m128i halves = _mm_cmpeq_epi32(v, k.v);
          hit = _mm_or_si128(hit, _mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1)));
        }
        m[j] = hit;
      }
      // Each pixel's lane is two equal words, then two equal bytes.
      const __m128i doubled = _mm_packs_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3]));
      const __m128i bytes = _mm_packs_epi16(doubled, _mm_setzero_si128());
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(bytes, one));
    }
    return x;
  }
#endif

  std::vector<ColourMatch<Pixel>> matches_;
#if defined(__SSE2__)
  struct Lanes {
    __m128i v;
  };
  std::vector<Lanes> keys_;
#endif
};

}  // namespace qz
