#include "host/blur/whole512.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz::host::blur {

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)

#define QZ_BLUR_512 [[gnu::target("avx512f,avx512bw,avx512vl,avx512dq,avx2")]]

namespace {

// Every lane; the zero-masking forms avoid the unmasked ones' undefined source
// operand, which draws false warnings from some compilers.
constexpr __mmask8 kAll8 = 0xFF;
constexpr __mmask16 kAll16 = 0xFFFF;
constexpr __mmask32 kAll32 = 0xFFFFFFFFu;

// Eight pixels premultiplied: words a, r a, g a, b a (each below 2^16), widened
// to 32 bits, four pixels in each half.
QZ_BLUR_512 inline void premultiplied8(const PF_Pixel8* p, __m512i& lo, __m512i& hi) {
  const __m512i w = _mm512_maskz_cvtepu8_epi16(kAll32, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  // Each 128-bit lane holds two pixels; their alpha words copied over all four.
  const __m512i alphaWords =
      _mm512_maskz_broadcast_i32x4(kAll16, _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9));
  const __m512i by = _mm512_mask_mov_epi16(_mm512_shuffle_epi8(w, alphaWords), 0x11111111u, _mm512_set1_epi16(1));
  const __m512i q = _mm512_mullo_epi16(w, by);
  lo = _mm512_maskz_cvtepu16_epi32(kAll16, _mm512_maskz_extracti64x4_epi64(kAll8, q, 0));
  hi = _mm512_maskz_cvtepu16_epi32(kAll16, _mm512_maskz_extracti64x4_epi64(kAll8, q, 1));
}

inline void premultiplied1(const PF_Pixel8& p, std::uint32_t* v) {
  v[0] = p.alpha;
  v[1] = std::uint32_t(p.red * p.alpha);
  v[2] = std::uint32_t(p.green * p.alpha);
  v[3] = std::uint32_t(p.blue * p.alpha);
}

// Sums wrap modulo 2^32 on the way; the caller makes sure every finished sum fits.
template <bool enters, bool leaves>
QZ_BLUR_512 void slideRows(std::uint32_t* acc, const PF_Pixel8* enter, const PF_Pixel8* leave, long width) {
  long x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint32_t* a = acc + 4 * x;
    __m512i lo = _mm512_loadu_si512(a), hi = _mm512_loadu_si512(a + 16);
    if constexpr (enters) {
      __m512i elo, ehi;
      premultiplied8(enter + x, elo, ehi);
      lo = _mm512_add_epi32(lo, elo), hi = _mm512_add_epi32(hi, ehi);
    }
    if constexpr (leaves) {
      __m512i llo, lhi;
      premultiplied8(leave + x, llo, lhi);
      lo = _mm512_sub_epi32(lo, llo), hi = _mm512_sub_epi32(hi, lhi);
    }
    _mm512_storeu_si512(a, lo), _mm512_storeu_si512(a + 16, hi);
  }
  for (; x < width; ++x) {
    std::uint32_t in[4] = {}, out[4] = {};
    if constexpr (enters) premultiplied1(enter[x], in);
    if constexpr (leaves) premultiplied1(leave[x], out);
    for (int c = 0; c < 4; ++c) acc[4 * x + c] += in[c] - out[c];
  }
}

void slide8(std::uint32_t* acc, const PF_Pixel8* enter, const PF_Pixel8* leave, long width) {
  if (enter && leave) slideRows<true, true>(acc, enter, leave, width);
  else if (enter) slideRows<true, false>(acc, enter, nullptr, width);
  else if (leave) slideRows<false, true>(acc, nullptr, leave, width);
}

// Channel c of the eight pixels in v0 (pixels 0 ... 3) and v1 (4 ... 7), in double.
template <int c>
QZ_BLUR_512 inline __m512d channel(__m512i v0, __m512i v1) {
  const __m512i index =
      _mm512_setr_epi32(c, 4 + c, 8 + c, 12 + c, 16 + c, 20 + c, 24 + c, 28 + c, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i picked = _mm512_permutex2var_epi32(v0, index, v1);
  return _mm512_maskz_cvtepi32_pd(kAll8, _mm512_maskz_extracti64x4_epi64(kAll8, picked, 0));
}

// The narrower builds' last step, lane for lane: q + 0.5 truncated, then the
// saturating packs, which for any 32-bit value clamp to 0 ... 255.
QZ_BLUR_512 inline __m256i rounded(__m512d q) {
  const __m256i i = _mm512_maskz_cvttpd_epi32(kAll8, _mm512_add_pd(q, _mm512_set1_pd(0.5)));
  return _mm256_max_epi32(_mm256_min_epi32(i, _mm256_set1_epi32(255)), _mm256_setzero_si256());
}

// Eight window sums (4 x 32 bits each) into eight pixels: alpha times the scale,
// colour times the reciprocal of the summed alpha (0 where that is 0).
// Where a whole run of pixels sums the same alpha, as inside any opaque area,
// the reciprocals of the last eight are used again instead of dividing anew.
struct Reciprocals {
  __m512d a, r;
};
QZ_BLUR_512 inline __m256i pixels8(__m512i v0, __m512i v1, __m512d scale, Reciprocals& last) {
  const __m512d a = channel<0>(v0, v1);
  if (_mm512_cmp_pd_mask(a, last.a, _CMP_EQ_OQ) != kAll8) {
    const __mmask8 some = _mm512_cmp_pd_mask(a, _mm512_setzero_pd(), _CMP_NEQ_UQ);
    last = {a, _mm512_maskz_div_pd(some, _mm512_set1_pd(1.0), a)};
  }
  const __m512d r = last.r;
  const __m256i alpha = rounded(_mm512_mul_pd(a, scale));
  const __m256i red = _mm256_slli_epi32(rounded(_mm512_mul_pd(channel<1>(v0, v1), r)), 8);
  const __m256i green = _mm256_slli_epi32(rounded(_mm512_mul_pd(channel<2>(v0, v1), r)), 16);
  const __m256i blue = _mm256_slli_epi32(rounded(_mm512_mul_pd(channel<3>(v0, v1), r)), 24);
  return _mm256_or_si256(_mm256_or_si256(alpha, red), _mm256_or_si256(green, blue));
}

// The window sums of four pixels, the running sum S (the sum of the first of
// them, in each of the four slots) moved on past them by the columns that
// enter and leave. A prefix sum across the slots replaces the chain of
// additions from pixel to pixel; in 32-bit whole numbers either way gives the
// same sums.
QZ_BLUR_512 inline __m512i windows4(const std::uint32_t* enter, const std::uint32_t* leave, __m512i& S) {
  const __m512i d = _mm512_sub_epi32(_mm512_loadu_si512(enter), _mm512_loadu_si512(leave));
  const __m512i zero = _mm512_setzero_si512();
  __m512i t = _mm512_maskz_alignr_epi32(kAll16, d, zero, 12);               // 0, d0, d1, d2
  t = _mm512_add_epi32(t, _mm512_maskz_alignr_epi32(kAll16, t, zero, 12));  // 0, d0, d0 + d1, d1 + d2
  t = _mm512_add_epi32(t, _mm512_maskz_alignr_epi32(kAll16, t, zero, 8));   // 0, d0, d0 + d1, d0 + d1 + d2
  const __m512i out = _mm512_add_epi32(S, t);
  const __m512i all = _mm512_add_epi32(t, d);
  S = _mm512_add_epi32(S, _mm512_maskz_shuffle_i32x4(kAll16, all, all, 0xFF));
  return out;
}

QZ_BLUR_512 void store8(const std::uint32_t* sums, long width, long n, PF_Pixel8* px, PF_Pixel8* keep,
                        double alphaScale) {
  if (keep) std::memcpy(keep, px, static_cast<std::size_t>(width) * sizeof(PF_Pixel8));
  const __m512d scale = _mm512_set1_pd(alphaScale);
  __m128i s = _mm_setzero_si128();
  for (long k = -n; k <= n; ++k) s = _mm_add_epi32(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * k)));
  __m512i S = _mm512_maskz_broadcast_i32x4(kAll16, s);
  Reciprocals last = {_mm512_set1_pd(0.0), _mm512_setzero_pd()};
  long x = 0;
  for (; x + 8 <= width; x += 8) {
    const std::uint32_t *enter = sums + 4 * (x + n + 1), *leave = sums + 4 * (x - n);
    const __m512i v0 = windows4(enter, leave, S), v1 = windows4(enter + 16, leave + 16, S);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + x), pixels8(v0, v1, scale, last));
  }
  if (x < width) {
    // The last pixels go through buffers of eight, so that nothing is read or
    // written past the row; the zeros after them feed only pixels not kept.
    const std::size_t left = static_cast<std::size_t>(width - x);
    alignas(64) std::uint32_t enter[32] = {}, leave[32] = {};
    std::memcpy(enter, sums + 4 * (x + n + 1), left * 4 * sizeof(std::uint32_t));
    std::memcpy(leave, sums + 4 * (x - n), left * 4 * sizeof(std::uint32_t));
    const __m512i v0 = windows4(enter, leave, S), v1 = windows4(enter + 16, leave + 16, S);
    PF_Pixel8 out[8];  // stored unaligned: Windows builds keep the stack at 16 bytes
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels8(v0, v1, scale, last));
    std::memcpy(px + x, out, left * sizeof(PF_Pixel8));
  }
}

}  // namespace

bool haveWidestKernels() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
  return have;
}

WholeKernels8 widestWhole8() { return {slide8, store8}; }

#else

bool haveWidestKernels() { return false; }
WholeKernels8 widestWhole8() { return {}; }

#endif

}  // namespace qz::host::blur
