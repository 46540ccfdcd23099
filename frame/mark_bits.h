// Marks of 0 or 1, one byte per pixel, kept as one bit per pixel.
//
// A mark map that lives through a whole render is kept as bits: at 1080p a
// byte map is 2 MB, a block large enough that many heaps map it afresh and
// the system clears it page by page on every call, while the bits (260 KB)
// come from the heap's free blocks and stay in the cache. Rows are expanded
// back into bytes one at a time, where a loop reads them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz {

// 64-bit words per row of `width` marks.
inline std::size_t markWords(int width) { return (static_cast<std::size_t>(width) + 63) / 64; }

namespace mark_bits_detail {
// Eight marks of 0 or 1 as the low bits of each byte of a word (little-endian,
// as read by memcpy) into one byte: the product puts byte k's bit at bit 56 + k,
// and no two partial products meet there.
inline std::uint64_t packEight(std::uint64_t bytes) { return (bytes * 0x0102040810204080ULL) >> 56; }

// For each byte value, the eight marks it holds as bytes of 0 or 1.
inline constexpr std::array<std::uint64_t, 256> kSpread = [] {
  std::array<std::uint64_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned k = 0; k < 8; ++k)
      if ((v >> k) & 1u) t[v] |= std::uint64_t(1) << (8 * k);
  return t;
}();
}  // namespace mark_bits_detail

// `width` marks (bytes of 0 or 1) into markWords(width) words, mark x at bit
// x % 64 of word x / 64; the bits past the width are 0.
inline void packMarks(const std::uint8_t* marks, int width, std::uint64_t* words) {
  using mark_bits_detail::packEight;
  const std::size_t n = width > 0 ? static_cast<std::size_t>(width) : 0;
  std::size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      std::uint64_t eight;
      std::memcpy(&eight, marks + x + 8 * k, 8);
      word |= packEight(eight) << (8 * k);
    }
    words[x / 64] = word;
  }
  if (x < n) {
    std::uint64_t word = 0;
    for (std::size_t b = x; b < n; ++b) word |= std::uint64_t(marks[b] & 1u) << (b - x);
    words[x / 64] = word;
  }
}

// The marks of packMarks back as `width` bytes of 0 or 1.
inline void unpackMarks(const std::uint64_t* words, int width, std::uint8_t* marks) {
  using mark_bits_detail::kSpread;
  const std::size_t n = width > 0 ? static_cast<std::size_t>(width) : 0;
  std::size_t x = 0;
  for (; x + 64 <= n; x += 64) {
    const std::uint64_t word = words[x / 64];
    for (std::size_t k = 0; k < 8; ++k) std::memcpy(marks + x + 8 * k, &kSpread[(word >> (8 * k)) & 0xFF], 8);
  }
  for (; x < n; ++x) marks[x] = static_cast<std::uint8_t>((words[x / 64] >> (x % 64)) & 1u);
}

// f(begin, end) for each maximal run of set marks among the first `width` of
// packMarks' words, left to right; whole words of no marks are passed over at
// once.
template <class F>
void forRunsOfMarks(const std::uint64_t* words, int width, F&& f) {
  const std::size_t n = width > 0 ? static_cast<std::size_t>(width) : 0;
  for (std::size_t x = 0; x < n;) {
    const std::uint64_t ahead = words[x / 64] >> (x % 64);
    if (ahead == 0) {
      x = (x / 64 + 1) * 64;
      continue;
    }
    const std::size_t begin = x + static_cast<std::size_t>(std::countr_zero(ahead));
    std::size_t end = begin;
    for (;;) {
      // The clear marks from `end` on, in what is left of its word.
      const std::uint64_t clear = ~words[end / 64] >> (end % 64);
      if (clear != 0) {
        end += static_cast<std::size_t>(std::countr_zero(clear));
        break;
      }
      end = (end / 64 + 1) * 64;
      if (end >= n) break;
    }
    if (end > n) end = n;
    f(static_cast<int>(begin), static_cast<int>(end));
    x = end;
  }
}

}  // namespace qz
