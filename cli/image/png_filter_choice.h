// The filter a PNG row is written with, chosen by the rule the PNG library
// applies when it may pick any of the five: the smallest sum of the filtered
// bytes read as signed values, the lower filter type on a tie. The library
// filters a row five times over to learn that, which costs three times the
// compression after it; here the five sums come from one vector pass, and the
// library is then told the one filter to use, so the file's bytes are the
// ones its own choice would give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::cli {

enum class PngFilter : int { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// `row` and `above` hold `bytes` bytes in the file's order (16-bit samples
// big-endian); `above` is all zeros for the first row. `bytesPerPixel` is the
// distance the Sub, Average and Paeth filters look back.
PngFilter choosePngFilter(const std::uint8_t* above, const std::uint8_t* row, std::size_t bytes,
                          std::size_t bytesPerPixel);

}  // namespace qz::cli
