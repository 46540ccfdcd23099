// Any bytes as a plug-in's PiPL: the reader either describes an effect or
// throws PiplError, and never reads outside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/pipl_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const qz::host::PiplInfo info = qz::host::parsePipl(std::span<const std::uint8_t>(data, size));
    // What the loader goes on to rely on.
    if (info.entryPoint.empty() || info.name.empty() || info.matchName.empty()) std::abort();
  } catch (const qz::host::PiplError&) {
  }
  return 0;
}
