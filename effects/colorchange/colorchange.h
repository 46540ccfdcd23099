// ColorChange: replaces up to sixteen colours by others within a tolerance.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "effects/colorchange/change_distance.h"
#include "frame/colour_slots.h"
#include "frame/depth.h"
#include "frame/params.h"

namespace qz {

// Each slot's two colours are held at 8, 16 and float depth side by side; describe binds all three
// versions to one colour control and render reads only the one for the frame's depth.
struct ColorChangeParams {
  double tolerance;
  std::uint8_t applyAll;
  std::uint8_t enabled[kColourSlots];
  PF_Pixel8 before8[kColourSlots];
  PF_Pixel16 before16[kColourSlots];
  PF_PixelFloat beforeFloat[kColourSlots];
  PF_Pixel8 after8[kColourSlots];
  PF_Pixel16 after16[kColourSlots];
  PF_PixelFloat afterFloat[kColourSlots];
};

struct ColorChange {
  static constexpr std::string_view name = "QZ_ColorChange_01_";
  using Params = ColorChangeParams;

  static void describe(ParamTable<ColorChangeParams>& t) {
    using P = ColorChangeParams;
    constexpr PF_Pixel8 white{255, 255, 255, 255};
    t.floatSlider(names(sjis("許容値"), "Tolerance (%)"), {0, 100}, {0, 100}, 0, field(&P::tolerance))
        .about("変更前の色からどれだけ離れた色まで置き換えるか。チャンネルあたりの平均の差を、最大値に対する % で表します。0 ではその色だけです。",
               "How far a pixel's colour may lie from a before colour and still be replaced: the mean difference "
               "per channel, in percent of full scale; 0 replaces that exact colour only.")
        .checkbox(names(sjis("すべて実行"), "Enable all"), "Enable", true, field(&P::applyAll))
        .about("全体のスイッチ。オフでは各スロットの設定にかかわらず何も置き換えません。",
               "Master switch: when off, nothing is replaced, whatever the slots say.");
    for (int i = 0; i < kColourSlots; ++i)
      t.groupStart(numberedNames(sjis("変更色%d"), "Colour change %d", i))
          .about("変更前と変更後の色の組。いくつも当てはまるときは、有効なうち番号の最も小さいスロットが使われます。",
                 "One before/after colour pair; where several match, the lowest-numbered enabled slot wins.")
          .checkbox(names(sjis("実行"), "Enable"), "Enable", false, field(&P::enabled, i))
          .about("このスロットを有効にします。", "Turns this slot on.")
          .colour(names(sjis("変更前"), "From colour"), white, colourField(&P::before8, &P::before16, &P::beforeFloat, i))
          .about("探す色。この色から許容値以内のピクセルが変更後の色になります。",
                 "The colour looked for: pixels within the tolerance of it take the after colour.")
          .colour(names(sjis("変更後"), "To colour"), white, colourField(&P::after8, &P::after16, &P::afterFloat, i))
          .about("見つかったピクセルの赤・緑・青に入れる色。アルファはそのままです。",
                 "The colour put into the red, green and blue of the pixels found; their alpha is kept.")
          .groupEnd();
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const ColorChangeParams* p) {
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);
    if (!p->applyAll) return PF_Err_NONE;

    using Distance = colorchange::ChangeDistance<Pixel>;
    std::array<typename Distance::Limit, kColourSlots> limit{};
    limit.fill(Distance::limit(p->tolerance));
    std::array<Pixel, kColourSlots> before{}, after{};
    std::array<bool, kColourSlots> enabled{};
    for (int k = 0; k < kColourSlots; ++k) {
      before[k] = atDepth<Pixel>(p->before8[k], p->before16[k], p->beforeFloat[k]);
      after[k] = atDepth<Pixel>(p->after8[k], p->after16[k], p->afterFloat[k]);
      enabled[k] = p->enabled[k] != 0;
    }
    // Every slot compares with the input, so a pixel one slot has changed is
    // never looked at by a later one: the lowest matching slot wins.
    applyFirstMatches<Distance>(*input, *output, processedExtent(*input, *output), before, limit, enabled,
                                [&](const Pixel&, Pixel& dst, int k) {
                                  dst.red = after[k].red;
                                  dst.green = after[k].green;
                                  dst.blue = after[k].blue;
                                });
    return PF_Err_NONE;
  }
};

}  // namespace qz
