// NoiseCut: removes noise and keeps edges with a per-channel bilateral filter
// whose rows are shared out over the worker pool.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/noisecut/bilateral.h"
#include "effects/noisecut/fast8.h"
#include "effects/noisecut/fast_deep.h"
#include "frame/depth.h"
#include "frame/kept_memory.h"
#include "frame/params.h"
#include "frame/worker_pool.h"

namespace qz {

struct NoiseCutParams {
  std::int32_t radius;
  double distance;   // spatial spread, pixels
  double luminance;  // value spread, percent of the channel range
};

namespace noisecut {

struct Settings {
  int radius;
  double distance;
  double luminance;
};

// The host keeps the sliders within their ranges; a record from anywhere else
// is pulled into them, so no offset can reach past the spatial table.
inline Settings settingsOf(const NoiseCutParams& p) {
  return {p.radius < 1 ? 1 : p.radius > kMaxRadius ? kMaxRadius : p.radius, within(p.distance, 0.1, 50),
          within(p.luminance, 0.1, 50)};
}

// One worker's share: builds its own tables, then filters its band (equal
// bands, the last taking the rest).
template <class Pixel>
void filterWorkerBand(const PF_EffectWorld& in, PF_EffectWorld& out, const Settings& s, int count, int index) {
  const Extent extent = processedExtent(in, out);
  const Band band = equalBand(extent.height, count, index);
  if (band.empty() || extent.width <= 0) return;
  const int r = s.radius;
  const Spatial spatial(gaussFactor(s.distance));
  const double kr = gaussFactor(valueSpread<Pixel>(s.luminance));
  if constexpr (Depth<Pixel>::isFloat) {
    const FloatWeights weigh{spatial, kr};
#if QZ_NOISECUT_FAST8
    if (filterBandDeep<Pixel>(in, out, extent, band, r, weigh)) return;
#endif
    filterBand<Pixel>(in, out, extent, band, r, weigh);
  } else if constexpr (Depth<Pixel>::bits == 8) {
    const ByteRange range(kr);
    const auto products = ByteProducts::build(spatial, range);
    if (!products) {
      filterBand<Pixel>(in, out, extent, band, r, SeparateWeights<const ByteRange&>{spatial, range});
      return;
    }
    const ByteProducts weigh{products.get()};
#if QZ_NOISECUT_FAST8
    if (filterBandFast8(in, out, extent, band, r, gaussFactor(s.distance), kr, weigh)) return;
#endif
    filterBand<Pixel>(in, out, extent, band, r, weigh);
  } else {
    // Without room for the table the same values are computed at each tap.
    const KeptBuffer<double> table(kWordRangeEntries);
    if (table) {
      for (int k = 0; k < kWordRangeEntries; ++k) table[k] = DirectRange{kr}(k);
      const SeparateWeights<WordRange> weigh{spatial, {table.get()}};
#if QZ_NOISECUT_FAST8
      if (filterBandDeep<Pixel>(in, out, extent, band, r, weigh)) return;
#endif
      filterBand<Pixel>(in, out, extent, band, r, weigh);
    } else {
      filterBand<Pixel>(in, out, extent, band, r, SeparateWeights<DirectRange>{spatial, {kr}});
    }
  }
}

// The pool's argument form: in data, 0, height, input, output, record, bits.
template <class Pixel>
std::int32_t task(void*, std::int32_t, std::int32_t, void* input, void* output, void* record, std::int32_t,
                  std::int32_t count, std::int32_t index) noexcept {
  filterWorkerBand<Pixel>(*static_cast<const PF_EffectWorld*>(input), *static_cast<PF_EffectWorld*>(output),
                          settingsOf(*static_cast<const NoiseCutParams*>(record)), count, index);
  return 0;
}

}  // namespace noisecut

struct NoiseCut {
  static constexpr std::string_view name = "QZ_NoiseCut_01_";
  using Params = NoiseCutParams;

  static void describe(ParamTable<NoiseCutParams>& t) {
    constexpr Range spread{0.1, 50};
    t.floatSlider(names(sjis("距離"), "Distance (px)"), spread, spread, 5.0, field(&NoiseCutParams::distance))
        .inPixels()
        .about("フィルターの空間的な広がり（ガウス分布の σ、ピクセル）。大きいほど離れた近傍も強く効きます。",
               "Spatial spread of the filter, the sigma of its Gaussian in pixels: larger values give farther "
               "neighbours more weight.")
        .floatSlider(names(sjis("輝度"), "Luminance (%)"), spread, spread, 2.0, field(&NoiseCutParams::luminance))
        .about("値の広がり（最大値に対する %）。これより大きく違う近傍はほとんど効かないのでエッジが残り、大きいほど強くならします。",
               "Value spread in percent of full scale: neighbours differing by much more count little, so edges "
               "stay; larger values smooth more.")
        .intSlider(names(sjis("半径"), "Radius (px)"), {1, 4}, {1, 4}, 2, field(&NoiseCutParams::radius))
        .inPixels()
        .about("近傍を取る正方形の窓の半径（ピクセル、1～4）。",
               "Radius of the square window of neighbours, in pixels (1 to 4).");
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const NoiseCutParams* p) {
    // Claimed before the copy, so that renders starting meanwhile are counted
    // when the launch fixes its workers.
    WorkerShare share;
    PF_Rect area{output->extent_hint.left, output->extent_hint.top, output->extent_hint.right,
                 output->extent_hint.bottom};
    in->utils->copy(in->effect_ref, input, output, &area, &area);
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;
    LaunchWorkers(share, &noisecut::task<Pixel>, in, 0, extent.height, input, output, const_cast<NoiseCutParams*>(p),
                  Depth<Pixel>::bits);
    return PF_Err_NONE;
  }
};

}  // namespace qz
