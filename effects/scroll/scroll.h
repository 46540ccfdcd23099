// Scroll: shifts the layer by whole pixels, optionally wrapping around.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/depth.h"
#include "frame/params.h"
#include "frame/sampling.h"

namespace qz {

// Fills each output pixel by sampling the input at that position plus a whole-pixel shift, so a
// positive shift moves the picture left or up. The table built in describe binds the controls to
// the fields that render reads. With looping on, render first reduces the shifts to one period,
// then corrects each coordinate as it walks rows and columns.
struct ScrollParams {
  std::int32_t shiftX;
  std::int32_t shiftY;
  std::uint8_t loop;
};

struct Scroll {
  static constexpr std::string_view name = "QZ_Scroll_01_";
  using Params = ScrollParams;

  static void describe(ParamTable<ScrollParams>& t) {
    constexpr Range shift{-1000000, 1000000};
    t.intSlider(names("shiftX"), shift, shift, 0, field(&ScrollParams::shiftX))
        .inPixels(PixelSize::X)
        .about("水平方向のずらし量（整数ピクセル）。出力の列 x には入力の列 x + shiftX が入るので、正の値で絵は左へ動きます。",
               "Horizontal shift in whole pixels: output column x shows input column x + shiftX, so positive values "
               "move the picture left.")
        .intSlider(names("shiftY"), shift, shift, 0, field(&ScrollParams::shiftY))
        .inPixels(PixelSize::Y)
        .about("垂直方向のずらし量（整数ピクセル）。出力の行 y には入力の行 y + shiftY が入るので、正の値で絵は上へ動きます。",
               "Vertical shift in whole pixels: output row y shows input row y + shiftY, so positive values move "
               "the picture up.")
        .checkbox(names("loop"), "Enable", false, field(&ScrollParams::loop))
        .about("オンでは絵が端で折り返し、一方の端から出た部分が反対側から戻ります。オフでは空いた部分にレイヤーの外側としてホストが返すもの（ふつうは透明）が入ります。",
               "When on, the picture wraps around: what leaves one edge comes back at the opposite edge; when off, "
               "the uncovered part shows what the host gives outside the layer (normally transparent).");
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const ScrollParams* p) {
    const long long w = output->extent_hint.right - output->extent_hint.left;
    const long long h = output->extent_hint.bottom - output->extent_hint.top;
    // An empty extent leaves the output untouched, and returning here also keeps a zero size from
    // reaching the modulo in wrap.
    if (w <= 0 || h <= 0) return PF_Err_NONE;
    // The sampler guards the input; the output is written only where it exists.
    const int width = static_cast<int>(w < output->width ? w : output->width);
    // Only the loop bounds shrink to the buffer; the wrap period stays the full extent w by h.
    const int height = static_cast<int>(h < output->height ? h : output->height);

    SuiteHandler suites(in->pica_basicP);
    const Sampler<Pixel> sample(suites);
    PF_SampPB pb{};
    pb.src = input;

    // With looping on, output (i, j) shows input ((shiftX + i) mod W, (shiftY + j) mod H).
    auto wrap = [](long long shift, long long size) { return ((shift % size) + size) % size; };
    // C++ remainders keep the dividend's sign, hence the added size and second modulo: shift -30
    // at width 100 gives -30, then 70.
    const long long sx = p->loop ? wrap(p->shiftX, w) : p->shiftX;
    const long long sy = p->loop ? wrap(p->shiftY, h) : p->shiftY;
    for (int j = 0; j < height; ++j) {
      long long y = sy + j;
      if (p->loop && y >= h) y -= h;
      // The row coordinate is constant across the inner loop, so it is converted once per row.
      const PF_Fixed fy = toFixed(y);
      Pixel* out = row<Pixel>(*output, j);
      for (int i = 0; i < width; ++i) {
        long long x = sx + i;
        // One subtraction is enough, since sx and i are both below w: with sx 70 and width 100,
        // column 40 gives 110, then 10.
        if (p->loop && x >= w) x -= w;
        sample(in->effect_ref, toFixed(x), fy, &pb, &out[i]);
      }
    }
    return PF_Err_NONE;
  }
};

}  // namespace qz
