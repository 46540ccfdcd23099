// The similar-disc sums of several neighbouring pixels at once, in AVX2 lanes:
// eight 32-bit integer lanes at 8 and 16 bits, four double lanes in float.
//
// Each lane repeats, step for step, what the one-pixel loop does for its
// pixel: the same taps in the same order (rows outer, columns inner), the same
// similarity test in the same precision, and the same additions. A neighbour
// that is not similar adds +0.0 (or integer 0) instead of being skipped, which
// leaves every sum unchanged: a double sum that starts at +0.0 never becomes
// -0.0 under rounding to nearest, and x + (+0.0) is x for every other x,
// infinities and NaN included. So the float sums agree to the bit.
//
// The lanes read rows split into colour planes (`DiscRing`), and only pixels
// whose disc lies wholly inside the image width take this route.
#pragma once

#include <cstdint>

#include "effects/bandingreducer/planes.h"
#include "frame/depth.h"
#include "frame/kept_memory.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define QZ_BANDING_LANES 1
#include <immintrin.h>
#define QZ_BANDING_TARGET [[gnu::target("avx2")]]
#else
#define QZ_BANDING_LANES 0
#endif

namespace qz::bandingreducer {

// The last 2b + 1 source rows, each split into red, green and blue planes, so
// that a lane load picks one channel of consecutive pixels. Row r lives in
// slot r mod (2b + 1): loading row y + b reuses the slot of row y - b - 1,
// which no later output row reaches.
template <class Channel>
class DiscRing {
 public:
  // False when the rows cannot be had; the caller then stays one pixel at a time.
  bool reserve(int width, int radius, int firstRow) {
    width_ = width, slots_ = 2 * radius + 1, radius_ = radius;
    next_ = firstRow - radius < 0 ? 0 : firstRow - radius;
    return rows_.reset(std::size_t(slots_) * 3 * std::size_t(width));
  }

  // Brings in every row up to y + radius (within the image).
  void advanceTo(const Plane<const Channel>& src, int y, int height) {
    const int last = y + radius_ < height - 1 ? y + radius_ : height - 1;
    for (; next_ <= last; ++next_) {
      Channel* r = plane(next_, 0);
      Channel* g = r + width_;
      Channel* b = g + width_;
      const Channel* p = src.at(0, next_);
      for (int x = 0; x < width_; ++x, p += 4) r[x] = p[1], g[x] = p[2], b[x] = p[3];
    }
  }

  const Channel* plane(int row, int channel) const {
    return rows_.get() + (std::size_t(row % slots_) * 3 + std::size_t(channel)) * std::size_t(width_);
  }

 private:
  Channel* plane(int row, int channel) {
    return rows_.get() + (std::size_t(row % slots_) * 3 + std::size_t(channel)) * std::size_t(width_);
  }
  KeptBuffer<Channel> rows_;
  int width_ = 0, slots_ = 1, radius_ = 0, next_ = 0;
};

// The sums of one group of lanes: L and the three channel sums per pixel.
template <class Pixel>
struct LaneSums {
  static constexpr int kLanes = Depth<Pixel>::isFloat ? 4 : 8;
  using Value = std::conditional_t<Depth<Pixel>::isFloat, double, int>;
  alignas(32) Value red[kLanes], green[kLanes], blue[kLanes];
  alignas(32) std::int64_t count[kLanes];
};

#if QZ_BANDING_LANES

inline bool lanesUsable() { return __builtin_cpu_supports("avx2"); }

// Lane helpers (lambdas would not inherit the target).
QZ_BANDING_TARGET inline __m256d loadLanes(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
QZ_BANDING_TARGET inline __m256i loadLanes(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
QZ_BANDING_TARGET inline __m256i loadLanes(const std::uint16_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// |n - p| <= limit in double; false where the difference is NaN.
QZ_BANDING_TARGET inline __m256d nearLanes(__m256d n, __m256d p, __m256d limit) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  return _mm256_cmp_pd(_mm256_and_pd(_mm256_sub_pd(n, p), magnitude), limit, _CMP_LE_OQ);
}
// |n - p| > limit in 32-bit integers.
QZ_BANDING_TARGET inline __m256i farLanes(__m256i n, __m256i p, __m256i limit) {
  return _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(n, p)), limit);
}

// Pixels x … x + kLanes - 1 of row y; their discs reach rows y + sy.lo … y + sy.hi
// and, in row dy, columns x ± reach[dy + b], all inside the ring.
template <class Pixel>
QZ_BANDING_TARGET void discLanes(const DiscRing<typename Depth<Pixel>::Channel>& ring, int x, int y, Span sy,
                                 const int* reach, int b, typename LaneSums<Pixel>::Value A,
                                 LaneSums<Pixel>& out) {
  if constexpr (Depth<Pixel>::isFloat) {
    const __m256d limit = _mm256_set1_pd(A);
    const __m256d pr = loadLanes(ring.plane(y, 0) + x), pg = loadLanes(ring.plane(y, 1) + x), pb = loadLanes(ring.plane(y, 2) + x);
    __m256d sr = _mm256_setzero_pd(), sg = sr, sb = sr;
    __m256i count = _mm256_setzero_si256();
    for (int dy = sy.lo; dy <= sy.hi; ++dy) {
      const int r = reach[dy + b];
      const float *R = ring.plane(y + dy, 0) + x, *G = ring.plane(y + dy, 1) + x, *B = ring.plane(y + dy, 2) + x;
      for (int dx = -r; dx <= r; ++dx) {
        const __m256d nr = loadLanes(R + dx), ng = loadLanes(G + dx), nb = loadLanes(B + dx);
        __m256d take = _mm256_and_pd(_mm256_and_pd(nearLanes(nr, pr, limit), nearLanes(ng, pg, limit)), nearLanes(nb, pb, limit));
        // The centre always counts, even where its own difference is NaN.
        if (dy == 0 && dx == 0) take = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        sr = _mm256_add_pd(sr, _mm256_and_pd(take, nr));
        sg = _mm256_add_pd(sg, _mm256_and_pd(take, ng));
        sb = _mm256_add_pd(sb, _mm256_and_pd(take, nb));
        count = _mm256_sub_epi64(count, _mm256_castpd_si256(take));
      }
    }
    _mm256_store_pd(out.red, sr), _mm256_store_pd(out.green, sg), _mm256_store_pd(out.blue, sb);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.count), count);
  } else {
    using Channel = typename Depth<Pixel>::Channel;
    const __m256i limit = _mm256_set1_epi32(A);
    const __m256i pr = loadLanes(ring.plane(y, 0) + x), pg = loadLanes(ring.plane(y, 1) + x), pb = loadLanes(ring.plane(y, 2) + x);
    __m256i sr = _mm256_setzero_si256(), sg = sr, sb = sr, farCount = sr;
    int taps = 0;
    for (int dy = sy.lo; dy <= sy.hi; ++dy) {
      const int r = reach[dy + b];
      const Channel *R = ring.plane(y + dy, 0) + x, *G = ring.plane(y + dy, 1) + x, *B = ring.plane(y + dy, 2) + x;
      taps += r >= 0 ? 2 * r + 1 : 0;
      // The centre's own differences are 0, never above A (A >= 0): it counts.
      for (int dx = -r; dx <= r; ++dx) {
        const __m256i nr = loadLanes(R + dx), ng = loadLanes(G + dx), nb = loadLanes(B + dx);
        const __m256i skip = _mm256_or_si256(_mm256_or_si256(farLanes(nr, pr, limit), farLanes(ng, pg, limit)), farLanes(nb, pb, limit));
        sr = _mm256_add_epi32(sr, _mm256_andnot_si256(skip, nr));
        sg = _mm256_add_epi32(sg, _mm256_andnot_si256(skip, ng));
        sb = _mm256_add_epi32(sb, _mm256_andnot_si256(skip, nb));
        farCount = _mm256_sub_epi32(farCount, skip);
      }
    }
    alignas(32) std::int32_t skipped[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.red), sr);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.green), sg);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.blue), sb);
    _mm256_store_si256(reinterpret_cast<__m256i*>(skipped), farCount);
    for (int i = 0; i < 8; ++i) out.count[i] = taps - skipped[i];
  }
}

#else

inline bool lanesUsable() { return false; }

template <class Pixel>
void discLanes(const DiscRing<typename Depth<Pixel>::Channel>&, int, int, Span, const int*, int,
               typename LaneSums<Pixel>::Value, LaneSums<Pixel>&) {}

#endif

}  // namespace qz::bandingreducer
