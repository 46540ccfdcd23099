// Runs of equal pixels along a row. Flat artwork (fills, drawn lines, mattes)
// holds long ones, and a question asked of a pixel need not be asked again of
// the ones equal to it bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz {

// One past the last pixel of the run that starts at p[x]: the first index
// after x whose pixel differs from p[x] in any bit, or width.
template <class Pixel>
int sameRunEnd(const Pixel* p, int x, int width) {
  int end = x + 1;
  // Blocks of eight compared without an exit between them: long runs go by
  // in few branches.
  constexpr int kBlock = 8;
  while (end + kBlock <= width) {
    bool same = true;
    for (int i = 0; i < kBlock; ++i) same &= std::memcmp(&p[end + i], &p[x], sizeof(Pixel)) == 0;
    if (!same) break;
    end += kBlock;
  }
  while (end < width && std::memcmp(&p[end], &p[x], sizeof(Pixel)) == 0) ++end;
  return end;
}

// out[x] = decide(src[x]) for the width pixels of a row, decide asked once per
// run of equal pixels, at its first pixel.
template <class Pixel, class Decide>
void decideByRuns(const Pixel* src, int width, std::uint8_t* out, Decide&& decide) {
  for (int x = 0; x < width;) {
    const int end = sameRunEnd(src, x, width);
    std::memset(out + x, decide(src[x]) ? 1 : 0, static_cast<std::size_t>(end - x));
    x = end;
  }
}

}  // namespace qz
