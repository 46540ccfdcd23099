// A shot split into chunks of frames, one per task of a farm job, and the
// frame lists (the --frames form) that name them.
#pragma once

#include <string>
#include <vector>

namespace qz::cli {

// `frames` (sorted, each once) in runs of `size` (at least 1), in order; the last may be shorter.
std::vector<std::vector<int>> chunksOf(const std::vector<int>& frames, int size);

// A list --frames reads back as exactly these frames (sorted, each
// once): evenly spaced runs of three or more become "A-B" or "A-BxSTEP".
std::string frameListText(const std::vector<int>& frames);

}  // namespace qz::cli
