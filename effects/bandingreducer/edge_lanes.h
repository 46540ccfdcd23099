// The edge measure and the closing steps over flat runs of channels in AVX2
// registers. Each lane does what the one-channel loop does for its channel:
// integer sums at 8 and 16 bits (exact in any order), and in float the same
// single-precision products added to double sums in the same order, zero taps
// included. The closing's comparisons are the loop's own: for a > b ? a : b
// the processor's max returns its second operand on NaN and on equal zeros,
// just as the loop keeps the value it already has, so the bits agree there too.
//
// Each function handles the whole vectors of [begin, end) and returns where it
// stopped; the caller finishes the rest one channel at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/bandingreducer/disc_lanes.h"
#include "frame/depth.h"

namespace qz::bandingreducer {

#if QZ_BANDING_LANES

// The integer lanes of the edge measure: sixteen 8-bit channels in 16-bit
// lanes (|Gx| + |Gy| is at most 2040), eight 16-bit ones in 32-bit lanes (it
// reaches 8 x 32768). Always inlined: the Windows build's stack is not aligned
// for wide registers passed by value.
struct Lanes16 {
  static constexpr int kCount = 16;
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i at(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i splat(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i twice(__m256i a) { return _mm256_slli_epi16(a, 1); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i abs(__m256i a) { return _mm256_abs_epi16(a); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i min(__m256i a, __m256i b) { return _mm256_min_epi16(a, b); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m128i narrowed(__m256i e) {
    return _mm_packus_epi16(_mm256_castsi256_si128(e), _mm256_extracti128_si256(e, 1));
  }
};
struct Lanes32 {
  static constexpr int kCount = 8;
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i at(const std::uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i splat(int v) { return _mm256_set1_epi32(v); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i twice(__m256i a) { return _mm256_slli_epi32(a, 1); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i abs(__m256i a) { return _mm256_abs_epi32(a); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m256i min(__m256i a, __m256i b) { return _mm256_min_epi32(a, b); }
  QZ_BANDING_TARGET [[gnu::always_inline]] static __m128i narrowed(__m256i e) {
    return _mm_packus_epi32(_mm256_castsi256_si128(e), _mm256_extracti128_si256(e, 1));
  }
};

// The integer edge measure over whole vectors of [i, end); where it stopped.
template <class L, class Channel>
QZ_BANDING_TARGET std::ptrdiff_t sobelIntegerLanes(const Channel* u, const Channel* m, const Channel* d, Channel* o,
                                                   std::ptrdiff_t i, std::ptrdiff_t end, int max) {
  const __m256i limit = L::splat(max);
  for (; i + L::kCount <= end; i += L::kCount) {
    const __m256i ul = L::at(u + i - 4), uc = L::at(u + i), ur = L::at(u + i + 4);
    const __m256i ml = L::at(m + i - 4), mr = L::at(m + i + 4);
    const __m256i dl = L::at(d + i - 4), dc = L::at(d + i), dr = L::at(d + i + 4);
    const __m256i gx = L::add(L::add(L::sub(ur, ul), L::twice(L::sub(mr, ml))), L::sub(dr, dl));
    const __m256i gy = L::sub(L::add(L::add(dl, dr), L::twice(dc)), L::add(L::add(ul, ur), L::twice(uc)));
    const __m256i e = L::min(L::add(L::abs(gx), L::abs(gy)), limit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), L::narrowed(e));
  }
  return i;
}

// |Gx| + |Gy| of the full 3 x 3 window for channels i of the middle row m,
// neighbours 4 channels apart, limited to the channel maximum.
template <class Pixel>
QZ_BANDING_TARGET std::ptrdiff_t sobelLanes(const typename Depth<Pixel>::Channel* u,
                                            const typename Depth<Pixel>::Channel* m,
                                            const typename Depth<Pixel>::Channel* d,
                                            typename Depth<Pixel>::Channel* o, std::ptrdiff_t begin,
                                            std::ptrdiff_t end) {
  using D = Depth<Pixel>;
  std::ptrdiff_t i = begin;
  if constexpr (D::isFloat) {
    static constexpr float kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    static constexpr float ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    const float* rows[3] = {u, m, d};
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    for (; i + 4 <= end; i += 4) {
      __m256d gx = zero, gy = zero;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
          const __m128 v = _mm_loadu_ps(rows[dy] + i + 4 * (dx - 1));
          gx = _mm256_add_pd(gx, _mm256_cvtps_pd(_mm_mul_ps(_mm_set1_ps(kx[dy][dx]), v)));
          gy = _mm256_add_pd(gy, _mm256_cvtps_pd(_mm_mul_ps(_mm_set1_ps(ky[dy][dx]), v)));
        }
      // x < 0 ? -x : x, and e > 1 ? 1 : e, as blends so that NaN passes through.
      gx = _mm256_blendv_pd(gx, _mm256_sub_pd(zero, gx), _mm256_cmp_pd(gx, zero, _CMP_LT_OQ));
      gy = _mm256_blendv_pd(gy, _mm256_sub_pd(zero, gy), _mm256_cmp_pd(gy, zero, _CMP_LT_OQ));
      __m256d e = _mm256_add_pd(gx, gy);
      e = _mm256_blendv_pd(e, one, _mm256_cmp_pd(e, one, _CMP_GT_OQ));
      _mm_storeu_ps(o + i, _mm256_cvtpd_ps(e));
    }
  } else if constexpr (D::bits == 8) {
    i = sobelIntegerLanes<Lanes16>(u, m, d, o, i, end, D::max);
  } else {
    i = sobelIntegerLanes<Lanes32>(u, m, d, o, i, end, D::max);
  }
  return i;
}

// One comparison step of the closing, a register of channels at a time:
// keep(m, b) is b > m ? b : m (Dilate) or b < m ? b : m.
template <class Channel, bool Dilate>
struct PickLanes;

// Integer channels move as whole registers of bytes.
template <class Channel>
struct IntegerLoads {
  using V = __m256i;
  static constexpr int kWidth = 32 / int(sizeof(Channel));
  QZ_BANDING_TARGET static V load(const Channel* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  QZ_BANDING_TARGET static void store(Channel* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
};

template <bool Dilate>
struct PickLanes<std::uint8_t, Dilate> : IntegerLoads<std::uint8_t> {
  QZ_BANDING_TARGET static V keep(V m, V b) { return Dilate ? _mm256_max_epu8(m, b) : _mm256_min_epu8(m, b); }
};

template <bool Dilate>
struct PickLanes<std::uint16_t, Dilate> : IntegerLoads<std::uint16_t> {
  QZ_BANDING_TARGET static V keep(V m, V b) { return Dilate ? _mm256_max_epu16(m, b) : _mm256_min_epu16(m, b); }
};

template <bool Dilate>
struct PickLanes<float, Dilate> {
  using V = __m256;
  static constexpr int kWidth = 8;
  QZ_BANDING_TARGET static V load(const float* p) { return _mm256_loadu_ps(p); }
  QZ_BANDING_TARGET static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
  // max(b, m) is b > m ? b : m, m on NaN and on ±0 ties: the loop's own pick.
  QZ_BANDING_TARGET static V keep(V m, V b) { return Dilate ? _mm256_max_ps(b, m) : _mm256_min_ps(b, m); }
};

// col[i] = keep(col[i], row[i]).
template <class Channel, bool Dilate>
QZ_BANDING_TARGET std::ptrdiff_t keepRowLanes(Channel* col, const Channel* row, std::ptrdiff_t end) {
  using P = PickLanes<Channel, Dilate>;
  std::ptrdiff_t i = 0;
  for (; i + P::kWidth <= end; i += P::kWidth) P::store(col + i, P::keep(P::load(col + i), P::load(row + i)));
  return i;
}

// out[i] = keep(a[i], b[i]). A forward loop that reads a block before it
// writes one, so out may be a itself, with b ahead of it in the same run.
template <class Channel, bool Dilate>
QZ_BANDING_TARGET std::ptrdiff_t keepPairLanes(const Channel* a, const Channel* b, Channel* out, std::ptrdiff_t end) {
  using P = PickLanes<Channel, Dilate>;
  std::ptrdiff_t i = 0;
  for (; i + P::kWidth <= end; i += P::kWidth) P::store(out + i, P::keep(P::load(a + i), P::load(b + i)));
  return i;
}

// Whether p[0 … end) holds NaN, eight floats at a time; *done is where the
// caller takes over.
QZ_BANDING_TARGET inline bool nanLanes(const float* p, std::ptrdiff_t end, std::ptrdiff_t* done) {
  __m256 any = _mm256_setzero_ps();
  std::ptrdiff_t i = 0;
  for (; i + 8 <= end; i += 8) {
    const __m256 v = _mm256_loadu_ps(p + i);
    any = _mm256_or_ps(any, _mm256_cmp_ps(v, v, _CMP_UNORD_Q));
  }
  *done = i;
  return _mm256_movemask_ps(any) != 0;
}

// o[i] = the fold of keep over c[i - 4r], c[i - 4r + 4], …, c[i + 4r], left to right.
template <class Channel, bool Dilate>
QZ_BANDING_TARGET std::ptrdiff_t keepAcrossLanes(const Channel* c, Channel* o, int r, std::ptrdiff_t begin,
                                                 std::ptrdiff_t end) {
  using P = PickLanes<Channel, Dilate>;
  std::ptrdiff_t i = begin;
  for (; i + P::kWidth <= end; i += P::kWidth) {
    auto m = P::load(c + i - 4 * r);
    for (int dx = -r + 1; dx <= r; ++dx) m = P::keep(m, P::load(c + i + 4 * dx));
    P::store(o + i, m);
  }
  return i;
}

#else

template <class Pixel>
std::ptrdiff_t sobelLanes(const typename Depth<Pixel>::Channel*, const typename Depth<Pixel>::Channel*,
                          const typename Depth<Pixel>::Channel*, typename Depth<Pixel>::Channel*, std::ptrdiff_t begin,
                          std::ptrdiff_t) {
  return begin;
}
template <class Channel, bool Dilate>
std::ptrdiff_t keepRowLanes(Channel*, const Channel*, std::ptrdiff_t) {
  return 0;
}
inline bool nanLanes(const float*, std::ptrdiff_t, std::ptrdiff_t* done) {
  *done = 0;
  return false;
}
template <class Channel, bool Dilate>
std::ptrdiff_t keepPairLanes(const Channel*, const Channel*, Channel*, std::ptrdiff_t) {
  return 0;
}
template <class Channel, bool Dilate>
std::ptrdiff_t keepAcrossLanes(const Channel*, Channel*, int, std::ptrdiff_t begin, std::ptrdiff_t) {
  return begin;
}

#endif

}  // namespace qz::bandingreducer
