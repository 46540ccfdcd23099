// Any bytes as a plug-in's parameter description: the reader either gives
// entries the host's check can rely on or throws DescriptionError, and never
// reads outside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/param_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto d = qz::host::parseParamDescription(std::span<const std::uint8_t>(data, size));
    for (std::size_t i = 0; i < d.params.size(); ++i) {
      const auto& p = d.params[i];
      if (p.index != static_cast<int>(i) + 1 || p.group < 0 || p.group >= p.index) std::abort();
      if (p.group && d.params[static_cast<std::size_t>(p.group - 1)].kind != PF_Param_GROUP_START) std::abort();
      if (p.kind == PF_Param_POPUP &&
          (p.entriesJa.empty() || p.entriesJa.size() != p.entriesEn.size() || p.dflt < 1 ||
           p.dflt > static_cast<double>(p.entriesJa.size())))
        std::abort();
    }
  } catch (const qz::host::DescriptionError&) {
  }
  return 0;
}
