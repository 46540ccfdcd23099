#include "cli/image/read_budget.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "cli/error.h"

namespace qz::cli {
namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMB = std::uint64_t{1} << 20;

// Products and sums that stop at the largest value instead of wrapping: a
// header's numbers multiply far past 64 bits.
std::uint64_t times(std::initializer_list<std::uint64_t> factors) {
  std::uint64_t p = 1;
  for (const std::uint64_t f : factors) {
    if (f == 0) return 0;
    p = p > kMost / f ? kMost : p * f;
  }
  return p;
}
std::uint64_t plus(std::initializer_list<std::uint64_t> terms) {
  std::uint64_t s = 0;
  for (const std::uint64_t t : terms) s = t > kMost - s ? kMost : s + t;
  return s;
}

// The library's buffers for one chunk: OpenEXR holds about three (the
// compressed chunk, the decoded one and a working copy) and DWA compression
// a little more, so four.
constexpr std::uint64_t kChunkBuffers = 4;

std::uint64_t libraryBytes(const ReadLayout& l) {
  const std::uint64_t chunkPixels = std::max(times({l.tileWidth, l.tileHeight}), times({l.chunkRows, l.width}));
  return plus({times({kChunkBuffers, chunkPixels, l.pixelBytes}), times({l.chunks, 8})});
}

std::uint64_t bandBytes(const ReadLayout& l) {
  if (l.tileWidth > 0) return times({l.tileWidth, l.tileHeight, l.pixelBytes});
  return times({std::min(l.bandRows, l.height), l.width, l.pixelBytes});
}

std::string shapeOf(const ReadLayout& l) {
  if (l.tileWidth > 0) return ", in tiles of " + std::to_string(l.tileWidth) + " x " + std::to_string(l.tileHeight);
  if (l.chunkRows > 1) return ", decoded " + std::to_string(l.chunkRows) + " rows at a time";
  return "";
}

}  // namespace

std::uint64_t bytesToRead(const ReadLayout& l) {
  return plus({times({l.width, l.height, 4, l.sampleBytes}), bandBytes(l), libraryBytes(l)});
}

void checkReadBudget(const ReadLayout& l, const std::string& name) {
  const std::uint64_t need = bytesToRead(l);
  if (need <= kReadBudget) return;
  throw CliError("cannot read " + name + ": it declares " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                 " pixels in " + std::to_string(l.channels) + (l.channels == 1 ? " channel" : " channels") +
                 shapeOf(l) + ", which needs " + std::to_string(need / kMB + (need % kMB != 0)) +
                 " MB to read; qzfx reads at most " + std::to_string(kReadBudget / kMB) + " MB");
}

}  // namespace qz::cli
