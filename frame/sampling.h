// The host's whole-pixel samplers, one per depth, looked up once per call.
#pragma once

#include <cstdint>

#include "frame/host_api.h"
#include "frame/suites.h"

namespace qz {

// 16.16 fixed point for a pixel number. Points that 16.16 cannot hold lie far
// outside any layer; they become one point that is outside every layer too.
constexpr PF_Fixed toFixed(std::int64_t pixel) {
  constexpr std::int64_t lo = -32768, hi = 32767;
  if (pixel < lo || pixel > hi) pixel = lo;
  return static_cast<PF_Fixed>(pixel * 65536);
}

template <class Pixel>
class Sampler;

template <>
class Sampler<PF_Pixel8> {
 public:
  explicit Sampler(SuiteHandler& s)
      : fn_(s.get<PF_Sampling8Suite1>(kPFSampling8Suite, kPFSamplingSuiteVersion1).subpixel_sample) {}
  PF_Err operator()(PF_ProgPtr ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* pb, PF_Pixel8* out) const {
    return fn_(ref, x, y, pb, out);
  }

 private:
  decltype(PF_Sampling8Suite1::subpixel_sample) fn_;
};

template <>
class Sampler<PF_Pixel16> {
 public:
  explicit Sampler(SuiteHandler& s)
      : fn_(s.get<PF_Sampling16Suite1>(kPFSampling16Suite, kPFSamplingSuiteVersion1).subpixel_sample16) {}
  PF_Err operator()(PF_ProgPtr ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* pb, PF_Pixel16* out) const {
    return fn_(ref, x, y, pb, out);
  }

 private:
  decltype(PF_Sampling16Suite1::subpixel_sample16) fn_;
};

template <>
class Sampler<PF_PixelFloat> {
 public:
  explicit Sampler(SuiteHandler& s)
      : fn_(s.get<PF_SamplingFloatSuite1>(kPFSamplingFloatSuite, kPFSamplingSuiteVersion1)
                .subpixel_sample_float) {}
  PF_Err operator()(PF_ProgPtr ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* pb, PF_PixelFloat* out) const {
    return fn_(ref, x, y, pb, out);
  }

 private:
  decltype(PF_SamplingFloatSuite1::subpixel_sample_float) fn_;
};

}  // namespace qz
