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

#include "frame/kept_memory.h"
#include "frame/params.h"
#include "frame/pipl.h"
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
  std::uint64_t keptAtStart;  // the plug-in's kept memory as the render began
};

inline constexpr auto kProbeModes = sjis("通常|乗算|スクリーン");

// Built twice: QZ_Probe as a plug-in for hosts before multi-frame rendering
// (its renders must never overlap), QZ_ProbeThreaded declaring threaded
// rendering (its renders wait a while for another to overlap them).
struct Probe {
  static constexpr std::string_view name = QZ_THREADED_RENDERING ? "QZ_ProbeThreaded_01_" : "QZ_Probe_01_";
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

  // Renders in progress. The serial probe's host must never call its render
  // twice at once, so a second one fails (after a short wait that lets an
  // overlap happen where a host allows it). A threaded probe's render waits
  // (two seconds at most) until another render has been under way with it,
  // so a host that overlaps renders is seen doing it.
  // Renders under way (low half) and renders ever begun (high half), in one
  // word so that a render learns both at once.
  static inline std::atomic<std::uint64_t> renders{0};
  static constexpr std::uint64_t kBegun = std::uint64_t{1} << 32;

  static bool takeTurn() {
    const std::uint64_t before = renders.fetch_add(kBegun + 1);
    const bool overlapped = (before & 0xFFFFFFFFu) != 0;
    if constexpr (QZ_THREADED_RENDERING) {
      for (int i = 0; i < 2000 && !overlapped && renders.load() / kBegun == before / kBegun + 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    renders.fetch_sub(1);
    return QZ_THREADED_RENDERING || !overlapped;
  }

  static constexpr std::size_t kWorkingBytes = std::size_t{1} << 20;

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld*, PF_EffectWorld* output, const ProbeParams* p) {
    if (!takeTurn()) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    SuiteHandler suites(in->pica_basicP);
    suites.get<PF_Sampling8Suite1>(kPFSampling8Suite, kPFSamplingSuiteVersion1);
    ProbeParams copy = *p;
    copy.depth = sizeof(Pixel) == 4 ? 8 : sizeof(Pixel) == 8 ? 16 : 32;
    copy.keptAtStart = KeptMemory::instance().keptBytes();
    // A working buffer as the effects have, which the next render may find kept.
    if (!KeptBuffer<std::uint8_t>(kWorkingBytes)) return PF_Err_OUT_OF_MEMORY;
    if (output->rowbytes >= static_cast<A_long>(sizeof copy) && output->height > 0)
      std::memcpy(output->data, &copy, sizeof copy);
    return PF_Err_NONE;
  }
};

}  // namespace qz
