/*
 * Cuts a frame list into chunks of at most a given size and writes frame lists as compact text.
 */
#include "cli/farm/frame_chunks.h"

#include <algorithm>

namespace qz::cli {

std::vector<std::vector<int>> chunksOf(const std::vector<int>& frames, int size) {
  std::vector<std::vector<int>> chunks;
  // At least 1, since a step of 0 would never end the loop. Seven frames with size 3 give chunks
  // of 3, 3 and 1.
  const auto step = static_cast<std::size_t>(std::max(size, 1));
  for (std::size_t i = 0; i < frames.size(); i += step)
    chunks.emplace_back(frames.begin() + static_cast<std::ptrdiff_t>(i),
                        frames.begin() + static_cast<std::ptrdiff_t>(std::min(i + step, frames.size())));
  return chunks;
}

// 1,2,3,4,10,12 becomes "1-4,10,12", and 1,3,5 becomes "1-5x2".
std::string frameListText(const std::vector<int>& frames) {
  std::string text;
  std::size_t i = 0;
  while (i < frames.size()) {
    if (!text.empty()) text += ',';
    // The longest evenly spaced run from here; two frames are shorter written apart.
    std::size_t end = i + 1;
    if (i + 2 < frames.size()) {
      // Widened because two ints can lie further apart than an int holds; three evenly spaced ones
      // can't, so a plain int step is enough below.
      const long long step = static_cast<long long>(frames[i + 1]) - frames[i];
      end = i + 2;
      while (end < frames.size() && static_cast<long long>(frames[end]) - frames[end - 1] == step) ++end;
      // A pair is given up after its first frame so that the second can start a run: 1,2,4,6,8
      // becomes "1,2-8x2".
      if (end - i < 3) end = i + 1;
    }
    text += std::to_string(frames[i]);
    if (end - i >= 3) {
      const int step = frames[i + 1] - frames[i];
      text += "-" + std::to_string(frames[end - 1]);
      if (step != 1) text += "x" + std::to_string(step);
    }
    i = end;
  }
  return text;
}

}  // namespace qz::cli
