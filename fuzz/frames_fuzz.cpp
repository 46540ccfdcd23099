// Any text as a frame-file pattern or a frame list; the first byte picks
// which. A pattern names each frame by exactly one file, and that file name
// gives the frame back; a list is sorted, each frame once, within bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/error.h"
#include "cli/args/frame_pattern.h"

namespace {

void pattern(std::string_view text) {
  const qz::cli::FramePattern p = qz::cli::parseFramePattern(text);
  for (const int frame : {0, 7, 1234, qz::cli::kLastFrame}) {
    const std::string path = p.path(frame);
    if (path.compare(0, p.folder.size(), p.folder) != 0) std::abort();
    const auto back = p.frameOf(std::string_view(path).substr(p.folder.size()));
    if (p.sequence ? back != frame : back.has_value()) std::abort();
  }
}

void list(std::string_view text) {
  const std::vector<int> frames = qz::cli::parseFrameList(text);
  if (frames.empty() || static_cast<long long>(frames.size()) > qz::cli::kMostFrames) std::abort();
  if (frames.front() < 0 || frames.back() > qz::cli::kLastFrame) std::abort();
  if (std::adjacent_find(frames.begin(), frames.end(), [](int a, int b) { return a >= b; }) != frames.end())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    if (data[0] & 1) list(text);
    else pattern(text);
  } catch (const qz::cli::CliError&) {
  }
  return 0;
}
