#include "cli/image/png_filter_choice.h"

#include <array>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::cli {

namespace {

using Sums = std::array<std::uint64_t, 5>;

int paethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// |d| with the byte d read as a signed value.
unsigned signedSize(int d) {
  const auto s = static_cast<std::int8_t>(static_cast<std::uint8_t>(d));
  return static_cast<unsigned>(s < 0 ? -s : s);
}

// Bytes [from, to) one at a time; a byte before the row's start counts as 0.
void addBytes(const std::uint8_t* above, const std::uint8_t* row, std::size_t from, std::size_t to, std::size_t bpp,
              Sums& sums) {
  for (std::size_t i = from; i < to; ++i) {
    const int x = row[i], b = above[i];
    const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? above[i - bpp] : 0;
    sums[0] += signedSize(x);
    sums[1] += signedSize(x - a);
    sums[2] += signedSize(x - b);
    sums[3] += signedSize(x - ((a + b) >> 1));
    sums[4] += signedSize(x - paethPredictor(a, b, c));
  }
}

#if defined(__SSE2__)
// Sixteen bytes at a time from `from` (at least bpp) while a whole block fits;
// returns where the blocks stopped.
std::size_t addBlocks(const std::uint8_t* above, const std::uint8_t* row, std::size_t from, std::size_t bytes,
                      std::size_t bpp, Sums& sums) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  __m128i total[5] = {zero, zero, zero, zero, zero};
  // min(d, -d) as unsigned bytes is |d| read as signed; psadbw adds 8 at a time.
  const auto add = [&](int k, __m128i d) {
    const __m128i size = _mm_min_epu8(d, _mm_sub_epi8(zero, d));
    total[k] = _mm_add_epi64(total[k], _mm_sad_epu8(size, zero));
  };
  const auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  // The Paeth predictor of eight pixels' bytes widened to 16 bits.
  const auto paeth8 = [&](__m128i a, __m128i b, __m128i c) {
    const __m128i pa = abs16(_mm_sub_epi16(b, c)), pb = abs16(_mm_sub_epi16(a, c));
    const __m128i pc = abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
  };
  std::size_t i = from;
  for (; i + 16 <= bytes; i += 16) {
    const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i x = load(row + i), a = load(row + i - bpp), b = load(above + i), c = load(above + i - bpp);
    add(0, x);
    add(1, _mm_sub_epi8(x, a));
    add(2, _mm_sub_epi8(x, b));
    // The rounded-up average less the bit it rounded up by.
    const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    add(3, _mm_sub_epi8(x, average));
    const __m128i low = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    add(4, _mm_sub_epi8(x, _mm_packus_epi16(low, high)));
  }
  for (int k = 0; k < 5; ++k)
    sums[static_cast<std::size_t>(k)] += static_cast<std::uint64_t>(_mm_cvtsi128_si64(total[k])) +
                                         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total[k], total[k])));
  return i;
}
#else
std::size_t addBlocks(const std::uint8_t*, const std::uint8_t*, std::size_t from, std::size_t, std::size_t, Sums&) {
  return from;
}
#endif

}  // namespace

PngFilter choosePngFilter(const std::uint8_t* above, const std::uint8_t* row, std::size_t bytes,
                          std::size_t bytesPerPixel) {
  Sums sums{};
  const std::size_t head = bytesPerPixel < bytes ? bytesPerPixel : bytes;
  addBytes(above, row, 0, head, bytesPerPixel, sums);
  const std::size_t tail = addBlocks(above, row, head, bytes, bytesPerPixel, sums);
  addBytes(above, row, tail, bytes, bytesPerPixel, sums);
  int best = 0;
  for (int k = 1; k < 5; ++k)
    if (sums[static_cast<std::size_t>(k)] < sums[static_cast<std::size_t>(best)]) best = k;
  return static_cast<PngFilter>(best);
}

}  // namespace qz::cli
