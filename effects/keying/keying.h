// Keying: makes the pixels of up to sixteen chosen colours fully transparent.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "effects/keying/key_distance.h"
#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/params.h"

namespace qz {

// One slot's settings share an index across these arrays; the colour is held at three depths, and
// render takes the one that fits its pixel type.
struct KeyingParams {
  std::uint8_t enabled[kColourSlots];
  // In percent: 100 gives a limit of 765, the largest sum three 8-bit differences can reach, so
  // every 8-bit colour lies within it.
  double tolerance[kColourSlots];
  PF_Pixel8 color8[kColourSlots];
  PF_Pixel16 color16[kColourSlots];
  PF_PixelFloat colorFloat[kColourSlots];
};

struct Keying {
  static constexpr std::string_view name = "QZ_Keying_01_";
  using Params = KeyingParams;

  static void describe(ParamTable<KeyingParams>& t) {
    using P = KeyingParams;
    for (int s = 0; s < kColourSlots; ++s)
      t.groupStart(numberedNames(sjis("透過色%d"), "Key colour %d", s))
          .about("完全に透明にする 16 色のうちの一つ。", "One of sixteen colours made fully transparent.")
          .checkbox(names(sjis("適用"), "Enable"), "Enable", false, field(&P::enabled, s))
          .about("この透過色を有効にします。", "Turns this key colour on.")
          .colour(names(sjis("透過基準色"), "Reference colour"), {255, 255, 255, 255},
                  colourField(&P::color8, &P::color16, &P::colorFloat, s))
          .about("抜く色。この色から許容範囲内のピクセルはアルファが 0 になり（中間のない抜き）、色はそのまま残ります。",
                 "The colour keyed out: pixels within the tolerance of it get alpha 0 (a hard key, no partial "
                 "transparency); their colour is kept.")
          .floatSlider(names(sjis("許容範囲(%)"), "Tolerance (%)"), {0, 100}, {0, 100}, 0, field(&P::tolerance, s))
          .about("基準色からどれだけ離れた色まで抜くか。チャンネルあたりの平均の差を、最大値に対する % で表します。0 ではその色だけです。",
                 "How far a pixel's colour may lie from the reference colour and still be keyed: the mean "
                 "difference per channel, in percent of full scale; 0 keys that colour only.")
          .groupEnd();
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const KeyingParams* p) {
    // This has to come before the keying, which writes nothing but alpha: colours and unmatched
    // pixels reach the output here, and a later copy would bring the old alpha back.
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);

    std::array<std::int64_t, kColourSlots> limit{};
    std::array<Pixel, kColourSlots> colour{};
    std::array<bool, kColourSlots> enabled{};
    for (int k = 0; k < kColourSlots; ++k) {
      // The limit bounds the sum of the three channel differences, not each one. Tolerance 10
      // gives 76.5, cut to 76: 8-bit differences of 30, 30 and 16 are keyed, 30, 30 and 17 are
      // not, while 76, 0 and 0 are.
      limit[k] = truncatedLimit(keying::keyThresholdBeforeTrunc(p->tolerance[k]));
      colour[k] = atDepth<Pixel>(p->color8[k], p->color16[k], p->colorFloat[k]);
      enabled[k] = p->enabled[k] != 0;
    }
    // The distance ignores alpha, so a pixel's own transparency has no say in the match. Which
    // slot matched makes no difference, as each one sets the same alpha of 0.
    applyFirstMatches<keying::KeyDistance<Pixel>>(*input, *output, processedExtent(*input, *output), colour, limit, enabled,
                                          [](const Pixel&, Pixel& dst, int) { dst.alpha = 0; });
    return PF_Err_NONE;
  }
};

}  // namespace qz
