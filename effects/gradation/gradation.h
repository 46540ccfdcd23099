// Gradation: turns the hard borders between chosen flat colours into
// gradients. The pixels of a blur channel's target colours are blurred on their
// own, everything else transparent, and the blurred colours are written back
// into exactly those pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "effects/gradation/area_group.h"
#include "effects/gradation/area_worlds.h"
#include "effects/gradation/blur_area.h"
#include "effects/gradation/pixel_box.h"
#include "effects/gradation/regions.h"
#include "effects/gradation/target_list.h"
#include "frame/depth.h"
#include "frame/fill_pixels.h"
#include "frame/kept_memory.h"
#include "frame/mark_bits.h"
#include "frame/params.h"
#include "frame/pixel_lanes.h"
#include "frame/pixel_runs.h"
#include "frame/scratch_world.h"
#include "frame/suites.h"

namespace qz {

struct GradationParams {
  double range[gradation::kBlurChannels];
  PF_Pixel8 target8[gradation::kGradationTargets];
  PF_Pixel16 target16[gradation::kGradationTargets];
  PF_PixelFloat targetFloat[gradation::kGradationTargets];
  std::uint8_t targetChannel[gradation::kGradationTargets];
  std::uint8_t quality[gradation::kBlurChannels];
  std::uint8_t segmentation[gradation::kBlurChannels];
};

namespace gradation {

// Hosts of effect API 12.10 and 12.11 take the scratch image as straight
// colour; every other version as premultiplied.
inline PF_ModeFlags blurMode(const PF_SpecVersion& version) {
  return version.major == 12 && (version.minor == 10 || version.minor == 11) ? PF_MF_Alpha_STRAIGHT
                                                                              : PF_MF_Alpha_PREMUL;
}

// One channel's blur: radius, mode and quality of the host's blur.
struct ChannelBlur {
  double radius;
  PF_ModeFlags mode;
  PF_Quality quality;
};

// Asks for the first few cache lines of `bytes` bytes from p; the hardware
// follows on from there.
inline void prefetchBytes(const void* p, std::size_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (std::size_t at = 0; at < std::min<std::size_t>(bytes, 512); at += 64) __builtin_prefetch(c + at);
}

// f(run, its row of the shared image, shift) for each run of a placed area,
// in order: image column x is column x - shift of the shared row. Runs lie
// a row apart in the image and in the shared image, a stride the hardware
// does not fetch ahead, and the first lines of every run would wait on
// memory: the pixels of the run a few ahead are asked for meanwhile.
template <class Pixel, class F>
inline void eachRun(const AreaGroup::Placed& p, const PF_EffectWorld& image, PF_EffectWorld& world, F&& f) {
  constexpr std::size_t kAhead = 4;
  const int shift = p.area.left - p.x;
  const std::size_t runs = p.runs.size();
  for (std::size_t i = 0; i < runs; ++i) {
    if (i + kAhead < runs) {
      const Regions::Run& a = p.runs[i + kAhead];
      const std::size_t bytes = static_cast<std::size_t>(a.right - a.left) * sizeof(Pixel);
      prefetchBytes(row<Pixel>(image, a.y) + a.left, bytes);
      prefetchBytes(row<Pixel>(world, a.y - p.area.top + p.y) + (a.left - shift), bytes);
    }
    const Regions::Run& r = p.runs[i];
    f(r, row<Pixel>(world, r.y - p.area.top + p.y), shift);
  }
}

// Input pixels x ... end - 1 of a row opaque in their colour, into the
// scratch row at columns x - shift ... end - shift - 1: sixteen bytes at a
// time, the alphas set to max.
template <class Pixel>
inline void fillOpaque(const Pixel* src, Pixel* scratch, int shift, int x, int end) {
  const Pixel* from = src + x;
  Pixel* to = scratch + (x - shift);
  const std::size_t n = static_cast<std::size_t>(end - x);
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kPerVector = kPixelsPerVector<Pixel>;
  const __m128i alphas = alphaLanes<Pixel>();
  const __m128i opaque = _mm_and_si128(alphas, repeatedLanes(Pixel{Depth<Pixel>::max, {}, {}, {}}));
  for (; i + kPerVector <= n; i += kPerVector) {
    const __m128i colour = _mm_andnot_si128(alphas, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(colour, opaque));
  }
#endif
  for (; i < n; ++i) to[i] = Pixel{Depth<Pixel>::max, from[i].red, from[i].green, from[i].blue};
}

// Transparent, the colour left as it was. Sixteen bytes at a time are
// masked where the alphas lie: a store per pixel costs several times more
// over a frame of transparent runs. Alpha 0 is all bits zero at every depth.
template <class Pixel>
inline void clearAlpha(Pixel* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kPerVector = kPixelsPerVector<Pixel>;
  const __m128i alphas = alphaLanes<Pixel>();
  for (; i + kPerVector <= n; i += kPerVector) {
    __m128i* at = reinterpret_cast<__m128i*>(p + i);
    _mm_storeu_si128(at, _mm_andnot_si128(alphas, _mm_loadu_si128(at)));
  }
#endif
  for (; i < n; ++i) p[i].alpha = 0;
}

// The colour of n pixels from `from` into `to`, their alpha left as it was;
// sixteen bytes at a time, as clearAlpha.
template <class Pixel>
inline void copyColours(const Pixel* from, Pixel* to, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kPerVector = kPixelsPerVector<Pixel>;
  const __m128i alphas = alphaLanes<Pixel>();
  for (; i + kPerVector <= n; i += kPerVector) {
    __m128i* at = reinterpret_cast<__m128i*>(to + i);
    const __m128i colour = _mm_andnot_si128(alphas, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    _mm_storeu_si128(at, _mm_or_si128(colour, _mm_and_si128(alphas, _mm_loadu_si128(at))));
  }
#endif
  for (; i < n; ++i) to[i].red = from[i].red, to[i].green = from[i].green, to[i].blue = from[i].blue;
}

// All target pixels of the channel in one blur: their colours bleed into
// each other across the borders between them. A blur the host could not
// make leaves the scratch image as it was, which must not pass for a
// gradient: its error ends the render.
template <class Pixel>
inline PF_Err blurChannel(const PF_EffectWorld& input, PF_EffectWorld& output, ScratchWorld& scratch, Extent extent,
                          const TargetList<Pixel>& targets, const ChannelBlur& blur, KeptVector<std::uint64_t>& taken) {
  const std::size_t w = static_cast<std::size_t>(extent.width);
  // Without targets nothing is copied back, but the blur still runs over
  // the transparent image, and what it leaves is what the next channel's
  // transparent pixels hold.
  if (targets.empty()) {
    for (int y = 0; y < extent.height; ++y) clearAlpha(row<Pixel>(scratch.world(), y), w);
    return scratch.blur(blur.radius, blur.mode, blur.quality);
  }
  // Each run of equal pixels is decided at its first pixel, and the
  // decisions are kept for the copy back, which asks the same question of
  // the same pixels.
  const std::size_t stride = markWords(extent.width);
  taken.resize(stride * static_cast<std::size_t>(extent.height));
  std::vector<std::uint8_t> marks(w);
  for (int y = 0; y < extent.height; ++y) {
    const Pixel* src = row<Pixel>(input, y);
    Pixel* s = row<Pixel>(scratch.world(), y);
    for (int x = 0; x < extent.width;) {
      const int end = sameRunEnd(src, x, extent.width);
      const std::size_t n = static_cast<std::size_t>(end - x);
      const Pixel* target = src[x].alpha != 0 ? targets.match(src[x]) : nullptr;
      std::memset(marks.data() + x, target != nullptr, n);
      if (target) fillPixels(s + x, n, Pixel{Depth<Pixel>::max, target->red, target->green, target->blue});
      else clearAlpha(s + x, n);
      x = end;
    }
    packMarks(marks.data(), extent.width, taken.data() + static_cast<std::size_t>(y) * stride);
  }
  if (const PF_Err err = scratch.blur(blur.radius, blur.mode, blur.quality)) return err;
  for (int y = 0; y < extent.height; ++y) {
    const Pixel* s = row<Pixel>(scratch.world(), y);
    Pixel* dst = row<Pixel>(output, y);
    forRunsOfMarks(taken.data() + static_cast<std::size_t>(y) * stride, extent.width,
                   [&](int x, int end) { copyColours(s + x, dst + x, static_cast<std::size_t>(end - x)); });
  }
  return PF_Err_NONE;
}

// The area taken last by `regions`, in a scratch image of its blur area.
template <class Pixel>
inline PF_Err blurAlone(const PF_EffectWorld& input, PF_EffectWorld& output, AreaWorlds& worlds,
                        const Regions& regions, const PixelBox& area, const ChannelBlur& blur) {
  ScratchWorld* scratch = worlds.get(area.width(), area.height());
  if (!scratch) return PF_Err_OUT_OF_MEMORY;
  PF_EffectWorld& world = scratch->world();
  const PixelBox own = regions.box();
  // The area's pixels opaque in their input colour, every other pixel
  // transparent black, whatever the world held before: each row cleared
  // whole, then the area's runs filled.
  const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * sizeof(Pixel);
  for (int y = area.top; y < area.bottom; ++y) {
    Pixel* s = row<Pixel>(world, y - area.top);
    std::memset(s, 0, rowBytes);
    if (y < own.top || y >= own.bottom) continue;
    const Pixel* src = row<Pixel>(input, y);
    regions.forTakenRuns(y, own.left, own.right, [&](int x, int end) { fillOpaque(src, s, area.left, x, end); });
  }
  if (const PF_Err err = scratch->blur(blur.radius, blur.mode, blur.quality)) return err;
  for (int y = own.top; y < own.bottom; ++y) {
    const Pixel* s = row<Pixel>(world, y - area.top);
    Pixel* dst = row<Pixel>(output, y);
    regions.forTakenRuns(y, own.left, own.right, [&](int x, int end) {
      copyColours(s + (x - area.left), dst + x, static_cast<std::size_t>(end - x));
    });
  }
  return PF_Err_NONE;
}

// The areas of a group in one scratch image, blurred together; the group is
// empty afterwards.
template <class Pixel>
inline PF_Err blurTogether(const PF_EffectWorld& input, PF_EffectWorld& output, AreaWorlds& worlds,
                           AreaGroup& group, const ChannelBlur& blur) {
  if (group.empty()) return PF_Err_NONE;
  const AreaGroup::Layout layout = group.layout();
  ScratchWorld* scratch = worlds.get(layout.width, layout.height);
  if (!scratch) return PF_Err_OUT_OF_MEMORY;
  PF_EffectWorld& world = scratch->world();
  const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * sizeof(Pixel);
  for (int y = 0; y < layout.height; ++y) std::memset(row<Pixel>(world, y), 0, rowBytes);
  for (const AreaGroup::Placed& p : layout.placed)
    eachRun<Pixel>(p, input, world, [&](const Regions::Run& r, Pixel* scratchRow, int shift) {
      fillOpaque(row<Pixel>(input, r.y), scratchRow, shift, r.left, r.right);
    });
  if (const PF_Err err = scratch->blur(blur.radius, blur.mode, blur.quality)) return err;
  for (const AreaGroup::Placed& p : layout.placed)
    eachRun<Pixel>(p, output, world, [&](const Regions::Run& r, const Pixel* scratchRow, int shift) {
      copyColours(scratchRow + (r.left - shift), row<Pixel>(output, r.y) + r.left,
                  static_cast<std::size_t>(r.right - r.left));
    });
  group.clear();
  return PF_Err_NONE;
}

// Each 4-connected area of target pixels in a blur of its own, so that
// separate areas do not tint each other. Each blur is of a scratch image
// just large enough for its area (blur_area.h): many small areas cost what
// their pixels and margins cost, not a whole image each. Areas share their
// blurs, several to a scratch image (area_group.h): a blur costs the host a
// setting up and threads to start, which for small areas weighs as much as
// the pixels.
template <class Pixel>
inline PF_Err blurRegions(const PF_EffectWorld& input, PF_EffectWorld& output, SuiteHandler& suites,
                        AEGP_PluginID id, Extent extent, const TargetList<Pixel>& targets, const ChannelBlur& blur) {
  Regions regions(extent.width, extent.height, [&](int y, std::uint8_t* member) {
    decideByRuns(row<Pixel>(input, y), extent.width, member,
                 [&](const Pixel& p) { return p.alpha != 0 && targets.match(p); });
  });
  const std::size_t budget = static_cast<std::size_t>(extent.width) * static_cast<std::size_t>(extent.height);
  AreaWorlds alone(suites, id, Depth<Pixel>::worldType, budget);
  AreaWorlds shared(suites, id, Depth<Pixel>::worldType, budget);
  const int w = extent.width, h = extent.height, limit = std::max(w, h);
  const BlurSteps steps = blurSteps<Pixel>(blur.radius, blur.quality, limit);
  const int reach = blurReach(blur.radius, limit);
  using E = EdgeContact;
  // Away from the edges; near the top, the bottom, the left, the right.
  AreaGroup groups[] = {{E::None, E::None, w, h, steps, reach}, {E::None, E::Start, w, h, steps, reach},
                        {E::None, E::End, w, h, steps, reach},  {E::Start, E::None, w, h, steps, reach},
                        {E::End, E::None, w, h, steps, reach}};
  auto groupOf = [&](E x, E y) -> AreaGroup* {
    for (AreaGroup& g : groups)
      if (g.takes(x, y)) return &g;
    return nullptr;
  };
  while (regions.next()) {
    const PixelBox own = regions.box();
    const PixelBox area = blurArea(own, reach, steps, w, h);
    AreaGroup* group = groupOf(edgeContact(own.left, own.right, w, blur.radius, limit),
                               edgeContact(own.top, own.bottom, h, blur.radius, limit));
    if (!group) {
      if (const PF_Err err = blurAlone<Pixel>(input, output, alone, regions, area, blur)) return err;
      continue;
    }
    if (!group->add(area, own, regions.runs())) {
      if (const PF_Err err = blurTogether<Pixel>(input, output, shared, *group, blur)) return err;
      group->add(area, own, regions.runs());
    }
  }
  for (AreaGroup& group : groups)
    if (const PF_Err err = blurTogether<Pixel>(input, output, shared, group, blur)) return err;
  return PF_Err_NONE;
}

}  // namespace gradation

struct Gradation {
  static constexpr std::string_view name = "QZ_Gradation_01_";
  using Params = GradationParams;

  static void describe(ParamTable<GradationParams>& t) {
    using P = GradationParams;
    for (int i = 0; i < gradation::kGradationTargets; ++i)
      t.groupStart(numberedNames("target%d", i))
          .about("16 個の対象色の一つと、その境界をぼかすブラーチャンネル。",
                 "One of sixteen target colours and the blur channel that softens its borders.")
          .colour(names("color"), {255, 255, 255, 255}, colourField(&P::target8, &P::target16, &P::targetFloat, i))
          .about("対象色。ちょうどこの色の不透明なピクセルが、そのチャンネルのぼかしに加わります。",
                 "The target colour: pixels of exactly this colour that are not transparent take part in their "
                 "channel's blur.")
          .popup(names("channel"), "ch0|ch1|ch2|ch3|ch4|ch5|ch6|ch7", 1, field(&P::targetChannel, i))
          .about("この対象色が属するブラーチャンネル。境界がグラデーションになるのは、同じチャンネルの対象色どうしの間だけです。",
                 "The blur channel of this target: a border turns into a gradient only between targets of the "
                 "same channel.")
          .groupEnd();
    for (int j = 0; j < gradation::kBlurChannels; ++j)
      t.groupStart(numberedNames("blur-channel %d", j))
          .about("このチャンネルに割り当てた対象色のぼかし設定。",
                 "Blur settings for the targets assigned to this channel.")
          .popup(names("quality"), "Low|High", 1, field(&P::quality, j))
          .about("このチャンネルのホストのぼかしの品質（低・高）。",
                 "Quality of the host's blur for this channel: low or high.")
          .floatSlider(names("range"), {0, 255}, {0, 255}, j < 2 ? 10 : 0, field(&P::range, j))
          .inPixels()
          .about("グラデーションの幅。ぼかしの半径はこの値の 1.2 倍（ピクセル）で、0 ではこのチャンネルは何もしません。",
                 "Width of the gradients: the blur radius is 1.2 times this value, in pixels; 0 switches the "
                 "channel off.")
          .checkbox(names("segmentation"), "Enable", false, field(&P::segmentation, j))
          .about("オンでは、このチャンネルの対象色のつながった領域ごとに別々にぼかし、離れた領域どうしは混ざりません。",
                 "When on, each connected area of this channel's targets is blurred on its own, so separate areas "
                 "do not bleed into each other.")
          .groupEnd();
  }

  template <class Pixel>
  static PF_Err render(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output, const GradationParams* p) {
    using namespace gradation;
    in->utils->copy(in->effect_ref, input, output, &output->extent_hint, &output->extent_hint);
    const Extent extent = processedExtent(*input, *output);
    if (extent.empty()) return PF_Err_NONE;
    const PF_ModeFlags mode = blurMode(in->version);

    SuiteHandler suites(in->pica_basicP);
    AEGP_PluginID id = 0;
    if (!registerWithAegp(suites, name, id)) return PF_Err_OUT_OF_MEMORY;
    ScratchWorld scratch(suites, id, Depth<Pixel>::worldType, extent.width, extent.height);
    if (!scratch) return PF_Err_OUT_OF_MEMORY;
    scratch.clear();

    KeptVector<std::uint64_t> taken;  // one channel's target pixels, a bit each; kept for the next channel
    for (int j = 0; j < kBlurChannels; ++j) {
      const ChannelBlur blur{p->range[j] * 1.2, mode, p->quality[j] == 1 ? PF_Quality_LO : PF_Quality_HI};
      if (!(blur.radius >= 0.001)) continue;
      const TargetList<Pixel> targets(p->target8, p->target16, p->targetFloat, p->targetChannel, j);
      const PF_Err err = p->segmentation[j] ? blurRegions(*input, *output, suites, id, extent, targets, blur)
                                            : blurChannel(*input, *output, scratch, extent, targets, blur, taken);
      if (err) return err;
    }
    return PF_Err_NONE;
  }
};

}  // namespace qz
