// One row of PseudoShading's 8-bit pass: each pixel the mask reaches takes its
// three channels from the blend table, unless it is transparent or a line
// pixel. Plain code, and eight pixels at a time in wider vectors on processors
// that have them; both give the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "frame/depth.h"
#include "frame/zero_alpha.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QZ_BLEND8_WIDE 1
#else
#define QZ_BLEND8_WIDE 0
#endif

namespace qz::pseudoshading {

// What the rows of one pass share. `table` holds entry channel x 256 + alpha
// and at least three readable bytes after the last one. With `fromOutput` the
// output's current colour is blended, else the input's.
struct Blend8Pass {
  Blend8Pass(const A_u_char* blendTable, bool blendOutput) : table(blendTable), fromOutput(blendOutput) {
    std::fill(std::begin(columnColour), std::end(columnColour), kNoColour);
  }

  const A_u_char* table;
  bool fromOutput;
  // For the wide rows: the blends of recent colours (pixel words with the
  // alpha byte clear) at every alpha, as words with the alpha byte clear. A
  // colour has the slot its hash picks; artwork has few fill colours, and
  // sixteen slots hold those around a line for many rows. The alpha byte set
  // matches no colour.
  static constexpr int kColumnBits = 4;
  static constexpr std::uint32_t kNoColour = 0xFF;
  std::uint32_t columnColour[1 << kColumnBits];
  std::uint32_t column[1 << kColumnBits][256];

  static int slotOf(std::uint32_t colour) { return static_cast<int>((colour * 0x9E3779B1u) >> (32 - kColumnBits)); }
};

// A row's pixels [0, width) of the input, the blurred mask, the line marks and
// the output, which may be the input.
using BlendRow8 = void (*)(const PF_Pixel8* src, const PF_Pixel8* mask, const std::uint8_t* line, PF_Pixel8* dst,
                           int width, Blend8Pass& pass);

// Pixels [from, to) of the row, one at a time.
inline void blendPixels8(const PF_Pixel8* src, const PF_Pixel8* mask, const std::uint8_t* line, PF_Pixel8* dst,
                         int from, int to, const A_u_char* table, bool fromOutput) {
  for (int x = from; x < to; ++x) {
    if (mask[x].alpha == 0) {
      const PF_Pixel8* const masks[1] = {mask};
      x = zeroAlphaEnd(masks, x + 1, to) - 1;
      continue;
    }
    // Three lookups cost less than guessing at every pixel whether it is
    // kept: the blend is made anyway and chosen without a branch.
    const PF_Pixel8 in = src[x], before = dst[x];
    const PF_Pixel8 base = fromOutput ? before : in;
    const A_u_char* blends = table + mask[x].alpha;
    const PF_Pixel8 blended{in.alpha, blends[base.red * 256], blends[base.green * 256], blends[base.blue * 256]};
    const bool keep = (in.alpha == 0) | (line[x] != 0);
    dst[x] = keep ? before : blended;
  }
}

inline void blendRow8(const PF_Pixel8* src, const PF_Pixel8* mask, const std::uint8_t* line, PF_Pixel8* dst,
                      int width, Blend8Pass& pass) {
  blendPixels8(src, mask, line, dst, 0, width, pass.table, pass.fromOutput);
}

#if QZ_BLEND8_WIDE
static_assert(sizeof(PF_Pixel8) == 4, "a pixel is one 32-bit lane, alpha in its low byte");

// The column of `colour` into its slot.
[[gnu::target("avx2")]] inline void fillBlendColumn(Blend8Pass& pass, std::uint32_t colour, int slot) {
  const A_u_char* red = pass.table + ((colour >> 8) & 0xFF) * 256;
  const A_u_char* green = pass.table + ((colour >> 16) & 0xFF) * 256;
  const A_u_char* blue = pass.table + (colour >> 24) * 256;
  for (int a = 0; a < 256; a += 8) {
    const __m256i r = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(red + a)));
    const __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(green + a)));
    const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(blue + a)));
    const __m256i words =
        _mm256_or_si256(_mm256_slli_epi32(r, 8), _mm256_or_si256(_mm256_slli_epi32(g, 16), _mm256_slli_epi32(b, 24)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pass.column[slot] + a), words);
  }
  pass.columnColour[slot] = colour;
}

// Eight pixels a step, each a 32-bit lane; the lookups are gathers of the word
// at each entry, of which the low byte is the entry. The pixels past the last
// whole step go one at a time.
[[gnu::target("avx2")]] inline void blendRow8Wide(const PF_Pixel8* src, const PF_Pixel8* mask,
                                                  const std::uint8_t* line, PF_Pixel8* dst, int width,
                                                  Blend8Pass& pass) {
  const A_u_char* table = pass.table;
  const int* words = reinterpret_cast<const int*>(table);
  const __m256i low = _mm256_set1_epi32(0xFF), entryRows = _mm256_set1_epi32(0xFF00);
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  while (x + 8 <= width) {
    const __m256i alpha = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + x)), low);
    if (_mm256_testz_si256(alpha, alpha)) {
      // Outside the mask: often wide, passed over without a store.
      const PF_Pixel8* const masks[1] = {mask};
      x = zeroAlphaEnd(masks, x + 8, width);
      continue;
    }
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
    const __m256i base = pass.fromOutput ? before : in;
    const __m256i inAlpha = _mm256_and_si256(in, low);
    const __m256i colour = _mm256_andnot_si256(low, base);
    __m256i blends;
    // Inside fills the eight pixels mostly share their colour, and often their
    // alpha too: then one lookup per channel serves them all; else one gather
    // from the colour's column does.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(colour, _mm256_broadcastd_epi32(_mm256_castsi256_si128(colour)))) ==
        -1) {
      const auto c = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(colour));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_broadcastd_epi32(_mm256_castsi256_si128(alpha)))) ==
          -1) {
        const A_u_char* at = table + _mm256_cvtsi256_si32(alpha);
        blends = _mm256_set1_epi32(static_cast<int>(std::uint32_t{at[((c >> 8) & 0xFF) * 256]} << 8 |
                                                    std::uint32_t{at[((c >> 16) & 0xFF) * 256]} << 16 |
                                                    std::uint32_t{at[(c >> 24) * 256]} << 24));
      } else {
        const int slot = Blend8Pass::slotOf(c);
        if (c != pass.columnColour[slot]) fillBlendColumn(pass, c, slot);
        blends = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pass.column[slot]), alpha, 4);
      }
    } else {
      // Entry channel x 256 + alpha.
      const __m256i red = _mm256_i32gather_epi32(words, _mm256_or_si256(_mm256_and_si256(base, entryRows), alpha), 1);
      const __m256i green = _mm256_i32gather_epi32(
          words, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(base, 8), entryRows), alpha), 1);
      const __m256i blue = _mm256_i32gather_epi32(
          words, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(base, 16), entryRows), alpha), 1);
      blends = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(red, low), 8),
                               _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(green, low), 16),
                                               _mm256_slli_epi32(blue, 24)));
    }
    const __m256i blended = _mm256_or_si256(inAlpha, blends);
    const __m256i marks = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + x)));
    // Blended where the mask reaches, the input is not transparent and no line is.
    const __m256i stays = _mm256_or_si256(_mm256_cmpeq_epi32(alpha, zero), _mm256_cmpeq_epi32(inAlpha, zero));
    const __m256i takes = _mm256_andnot_si256(stays, _mm256_cmpeq_epi32(marks, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_blendv_epi8(before, blended, takes));
    x += 8;
  }
  blendPixels8(src, mask, line, dst, x, width, table, pass.fromOutput);
}

inline BlendRow8 fastestBlendRow8() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? blendRow8Wide : blendRow8;
}
#else
inline BlendRow8 fastestBlendRow8() { return blendRow8; }
#endif

}  // namespace qz::pseudoshading
