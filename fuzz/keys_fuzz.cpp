// Any text as the key of a --set: it names one settable parameter or throws
// CliError, and the key qzfx itself prints for that parameter names it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/error.h"
#include "cli/effects/param_keys.h"
#include "fuzz/fuzz_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<qz::cli::ParamInfo> params = qz::fuzz::sampleParams();
  const std::string_view key(reinterpret_cast<const char*>(data), size);
  try {
    const qz::cli::ParamInfo& p = qz::cli::resolveKey(params, key);
    if (!p.settable()) std::abort();
    if (&qz::cli::resolveKey(params, qz::cli::keyOf(params, p)) != &p) std::abort();
  } catch (const qz::cli::CliError&) {
  }
  return 0;
}
