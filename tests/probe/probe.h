// A test-only effect with one parameter of every kind. Its processing writes the
// parameter record it received into the first bytes of the output world, so the
// tests can see exactly what the frame read back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>

#include "frame/params.h"
#include "frame/suites.h"

namespace qz {

struct ProbeParams {
  std::int32_t count;
  double tolerance;
  std::uint8_t apply;
  std::int32_t mode;
  double quality;
  PF_Pixel8 c8;
  PF_Pixel16 c16;
  PF_PixelFloat cf;
  PF_Pixel8 s8[2];
  PF_Pixel16 s16[2];
  PF_PixelFloat sf[2];
  std::int32_t depth;
};

inline constexpr auto kProbeModes = sjis("通常|乗算|スクリーン");

struct Probe {
  static constexpr std::string_view name = "QZ_Probe_01_";
  using Params = ProbeParams;

  static void describe(ParamTable<ProbeParams>& t) {
    using P = ProbeParams;
    t.intSlider(names("count"), {-5, 5}, {-3, 3}, 2, field(&P::count))
        .about("整数のスライダー。", "An integer slider.")
        .groupStart(numberedNames(sjis("変更色%d"), "Change %d", 7))
        .about("番号付きのグループ。", "A numbered group.")
        .floatSlider(names(sjis("許容値"), "Tolerance (%)"), {0, 100}, {0, 50}, 12.5, field(&P::tolerance))
        .about("小数のスライダー。", "A float slider.")
        .checkbox(names(sjis("実行"), "Apply"), "Enable", true, field(&P::apply))
        .about("チェックボックス。", "A checkbox.")
        .popup(names(sjis("効果"), "Mode"), kProbeModes.c_str(), "Normal|Multiply|Screen", 2, field(&P::mode))
        .about("日本語の項目のポップアップ。", "A popup with Japanese entries.")
        .popup(names("quality"), "Low|High", 1, field(&P::quality))
        .about("ASCII の項目のポップアップ。", "A popup with ASCII entries.")
        .colour(names(sjis("マスク色"), "Mask colour"), {0, 10, 128, 255}, colourField(&P::c8, &P::c16, &P::cf))
        .about("色。", "A colour.")
        .groupEnd()
        .checkbox(names("unread"), "Enable", false, Field{})
        .about("読まれないチェックボックス。", "A checkbox nothing reads.")
        .colour(names("slot"), {0, 1, 254, 0}, colourField(&P::s8, &P::s16, &P::sf, 1))
        .about("配列の 2 番目の色。", "The second colour of an array.");
  }

  // Renders in progress; a host must never call one loaded plug-in's render
  // twice at once, so a second one fails (after a short wait that lets an
  // overlap happen where a host allows it).
  static inline std::atomic<int> rendering{0};

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld*, PF_EffectWorld* output, const ProbeParams* p) {
    const bool overlapped = rendering.fetch_add(1) != 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    rendering.fetch_sub(1);
    if (overlapped) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    SuiteHandler suites(in->pica_basicP);
    suites.get<PF_Sampling8Suite1>(kPFSampling8Suite, kPFSamplingSuiteVersion1);
    ProbeParams copy = *p;
    copy.depth = sizeof(Pixel) == 4 ? 8 : sizeof(Pixel) == 8 ? 16 : 32;
    if (output->rowbytes >= static_cast<A_long>(sizeof copy) && output->height > 0)
      std::memcpy(output->data, &copy, sizeof copy);
    return PF_Err_NONE;
  }
};

}  // namespace qz
