// BandingReducer: smooths colour banding away from protected edges and dithers
// the result. Four passes, each shared out over the worker pool: edge measure,
// dilation, erosion, and the smoothing pass.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "effects/bandingreducer/edge_passes.h"
#include "effects/bandingreducer/smoothing_pass.h"
#include "frame/depth.h"
#include "frame/kept_memory.h"
#include "frame/params.h"
#include "frame/worker_pool.h"

namespace qz {

struct BandingReducerParams {
  double threshold;        // protected-edge threshold, percent
  std::int32_t expansion;  // protected-edge growth, pixels
  std::int32_t blurRadius;
  double strength;  // dither strength, percent
};

namespace bandingreducer {

// Pulls v into [lo, hi]; NaN becomes lo. The host keeps the sliders in range;
// this keeps a record from anywhere else from reaching past a window.
inline double within(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }
inline int within(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

template <class Pixel>
std::int32_t smoothingTask(WorkerJob* job) noexcept {
  const auto& p = *static_cast<const BandingReducerParams*>(job->params);
  const SmoothingSettings<Pixel> s{scaled<Pixel>(within(p.threshold, 0.0, 100.0)),
                                   scaled<Pixel>(within(p.strength, 0.0, 100.0)),
                                   within(p.blurRadius, 1, kMaxBlurRadius)};
  smoothBand<Pixel>(*job, s);
  return 0;
}

// The closing reduced to what the smoothing asks of it: one byte per pixel,
// 1 where the closed edge image protects the pixel. A quarter of the memory of
// the image at 8 bits and a sixteenth in float, which would otherwise be
// mapped afresh every frame.
template <class Pixel>
std::int32_t protectionTask(WorkerJob* job) noexcept {
  using Channel = typename Depth<Pixel>::Channel;
  const auto& p = *static_cast<const BandingReducerParams*>(job->params);
  struct Map {
    std::uint8_t* map;
    std::ptrdiff_t stride;
    int width;
    typename SmoothingSettings<Pixel>::Value limit;
    void closed(int y, const Channel* row) {
      std::uint8_t* m = map + y * stride;
      for (int x = 0; x < width; ++x) m[x] = protectedBy(row + 4 * std::ptrdiff_t(x), limit);
    }
    void fullyProtected(int y) { std::fill_n(map + y * stride, width, std::uint8_t{1}); }
  } sink{static_cast<std::uint8_t*>(job->destination), job->destinationStride, job->width,
         scaled<Pixel>(within(p.threshold, 0.0, 100.0))};
  closeRows<Pixel, true>(*job, sink);
  return 0;
}

// The dilation reaches `expansion` + 1 and the erosion 1, so the protected
// area grows by `expansion` pixels; at 0 the pair is a closing with a 3 x 3 square.
inline int dilationRadius(const BandingReducerParams& p) { return within(p.expansion, 0, 4) + 1; }

}  // namespace bandingreducer

struct BandingReducer {
  static constexpr std::string_view name = "QZ_BandingReducer_01_";
  using Params = BandingReducerParams;

  static void describe(ParamTable<BandingReducerParams>& t) {
    constexpr Range percent{0, 100};
    using P = BandingReducerParams;
    t.floatSlider(names(sjis("保護エッジ閾値"), "Edge threshold (%)"), percent, percent, 2.5, field(&P::threshold))
        .about("エッジの強さがこの値（最大値に対する %）を超えるピクセルは保護されて変わりません。平均に入れる近傍の色の近さの限度でもあります。",
               "Pixels whose edge strength exceeds this percentage of full scale are protected and kept; it is "
               "also how close a neighbour's colour must be to be averaged.")
        .intSlider(names(sjis("保護エッジ拡張領域"), "Edge expansion (px)"), {0, 4}, {0, 4}, 0, field(&P::expansion))
        .inPixels()
        .about("保護するエッジを何ピクセル広げるか。", "How many pixels the protected edges are widened by.")
        .intSlider(names(sjis("ぼかし半径"), "Blur radius (px)"), {1, 10}, {1, 10}, 5, field(&P::blurRadius))
        .inPixels()
        .about("似た色を平均する円の半径（ピクセル）。1 では平均せず、ディザだけが加わります。",
               "Radius in pixels of the disc whose similar colours are averaged; 1 averages nothing and only "
               "dithers.")
        .floatSlider(names(sjis("拡散強度"), "Dither strength (%)"), percent, percent, 10.0, field(&P::strength))
        .about("平均を丸める前に加えるランダムなディザの強さ（最大値に対する %）。0 では平らな色が正確に保たれます。",
               "Strength of the random dither added before the mean is rounded, in percent of full scale; 0 "
               "keeps flat colours exact.");
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const BandingReducerParams* p) {
    using namespace bandingreducer;
    using Channel = typename Depth<Pixel>::Channel;
    // Claimed before the copy, so that renders starting meanwhile are counted
    // when the workers are fixed (for both passes).
    WorkerShare share;
    PF_Rect area{output->extent_hint.left, output->extent_hint.top, output->extent_hint.right,
                 output->extent_hint.bottom};
    in->utils->copy(in->effect_ref, input, output, &area, &area);
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;

    // Which pixels the closed edge image protects, for this frame only.
    // Without it the output stays the copied input.
    const std::size_t pixels = std::size_t(extent.width) * std::size_t(extent.height);
    const KeptBuffer<std::uint8_t> protection(pixels);
    if (!protection) return PF_Err_OUT_OF_MEMORY;
    const auto strideOf = [](const PF_EffectWorld* w) { return static_cast<std::int32_t>(w->rowbytes / A_long{sizeof(Channel)}); };

    WorkerJob job;
    job.params = p;
    job.width = extent.width;
    job.height = extent.height;

    job.source = input->data, job.sourceStride = strideOf(input);
    job.destination = protection.get(), job.destinationStride = extent.width;
    job.windowRadius = dilationRadius(*p);
    // The closing's row rings, one set per worker, had here so that a frame
    // without them fails as a frame without the edge image does. Both passes
    // run with the same workers, so the rows each has are the same.
    const int workers = share.workers();
    const std::size_t ringChannels = closingRingChannels(job.windowRadius, extent.width);
    const std::unique_ptr<Channel[]> rings(new (std::nothrow) Channel[std::size_t(workers) * ringChannels]);
    if (!rings) return PF_Err_OUT_OF_MEMORY;
    job.mask = rings.get(), job.maskStride = workers;
    LaunchWorkerJob(&protectionTask<Pixel>, &job, share);

    job.source = input->data, job.sourceStride = strideOf(input);
    job.destination = output->data, job.destinationStride = strideOf(output);
    job.mask = protection.get(), job.maskStride = extent.width;
    LaunchWorkerJob(&smoothingTask<Pixel>, &job, share);
    return PF_Err_NONE;
  }
};

}  // namespace qz
