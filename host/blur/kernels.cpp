#include "host/blur/kernels.h"

#include "host/blur/whole512.h"
#include "host/testing.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace qz::host::blur {

// The pixel vectors never cross a function boundary that is not inlined
// within one build, so the baseline's other way of passing them is harmless.
// (Templates are instantiated at the end of the file, hence no pop.)
#pragma GCC diagnostic ignored "-Wpsabi"
#define QZ_BLUR_AVX 0
namespace baseline {
#include "host/blur/kernels.inc"
}
#undef QZ_BLUR_AVX

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QZ_BLUR_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
#define QZ_BLUR_AVX 1
namespace wide {
#include "host/blur/kernels.inc"
}
#undef QZ_BLUR_AVX
#pragma GCC pop_options
#else
#define QZ_BLUR_WIDE 0
#endif

namespace {
std::atomic<bool> forceBaseline{false};
}

long alongFirst(const AlongBox& box) { return baseline::alongFirstOf(box); }

bool haveWideKernels() {
#if QZ_BLUR_WIDE
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
#else
  return false;
#endif
}

const Kernels& kernels() {
#if QZ_BLUR_WIDE
  if (haveWideKernels() && !forceBaseline.load(std::memory_order_relaxed)) {
    // Processors with AVX-512 take its whole-number loops on top.
    static const Kernels widest = [] {
      Kernels k = wide::table;
      if (haveWidestKernels()) k.whole8 = widestWhole8();
      return k;
    }();
    return widest;
  }
#endif
  return baseline::table;
}

}  // namespace qz::host::blur

namespace qz::host::testing {

void useBaselineKernels(bool baseline) { blur::forceBaseline.store(baseline, std::memory_order_relaxed); }

}  // namespace qz::host::testing
