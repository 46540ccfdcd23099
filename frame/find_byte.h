// Searching byte maps (masks, decisions) for the next byte of a value, and
// walking their runs of one value.
//
// std::memchr would do for the search, but not every C runtime the Windows
// build meets has a fast one: the compatibility layer the Windows tests and
// benchmarks run under searches a byte at a time, at about 160 times the cost
// of the Linux library, and masks are searched on every row of every frame.
// These are inline and the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

namespace find_byte_detail {

// The index of the first byte in p[from, to) that equals value (Equal) or
// differs from it (!Equal), or to.
template <bool Equal, class Index>
Index findFirst(const std::uint8_t* p, std::uint8_t value, Index from, Index to) {
  Index i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
  auto hits = [&](Index at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    return Equal ? same : ~same & 0xffffu;
  };
  for (; to - i >= 16; i += 16)
    if (const unsigned h = hits(i)) return i + static_cast<Index>(__builtin_ctz(h));
#endif
  for (; i < to; ++i)
    if ((p[i] == value) == Equal) return i;
  return to;
}

}  // namespace find_byte_detail

// The index of the first byte in p[from, to) equal to value, or to.
template <class Index>
Index findByte(const std::uint8_t* p, std::uint8_t value, Index from, Index to) {
  return find_byte_detail::findFirst<true>(p, value, from, to);
}

// The index of the first byte in p[from, to) other than value, or to.
template <class Index>
Index findOtherByte(const std::uint8_t* p, std::uint8_t value, Index from, Index to) {
  return find_byte_detail::findFirst<false>(p, value, from, to);
}

// f(begin, end) for each maximal run of bytes equal to value in p[from, to),
// left to right.
template <class Index, class F>
void forRunsOf(const std::uint8_t* p, std::uint8_t value, Index from, Index to, F&& f) {
  for (Index x = from; x < to;) {
    x = findByte(p, value, x, to);
    if (x == to) return;
    const Index end = findOtherByte(p, value, x, to);
    f(x, end);
    x = end;
  }
}

}  // namespace qz
