// Keying, ColorChange and ExpandRegion on the sample artwork, against two
// peers: a plain scalar loop that keys sixteen colours, and a square dilation
// of a mask.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sample_frames.h"
#include "samples/artwork.h"

#ifdef QZ_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace qz::bench {
namespace {

// The effects get the tolerance through their sliders while the slot search and the peer compare
// with kThreshold, so the two must change together: 10 % of 765 is 76.5, cut to 76.
constexpr double kTolerance = 10;  // threshold 76 on the 0 ... 765 scale
constexpr int kThreshold = 76;

const host::Image& frame8(int lines = 1080) { return sampleArtwork(lines); }

// Sum of the three channel differences, from 0 to 3 x 255 = 765; alpha does not count.
int distance(const PF_Pixel8& a, const PF_Pixel8& b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Sixteen slot colours that no pixel of the artwork matches, each close to one
// of its fills in every channel alone: the most work a pixel can ask for short
// of matching (the worst case: nothing stops the scan of the slots early).
std::vector<PF_Pixel8> findNearMisses(const host::Image& f) {
  // Each colour is kept once, so a candidate is tested against the distinct colours and not
  // against every pixel.
  std::set<std::uint32_t> seen;
  std::vector<PF_Pixel8> colours;
  for (int y = 0; y < f.height(); ++y)
    for (int x = 0; x < f.width(); ++x) {
      const PF_Pixel8 p = f.at<PF_Pixel8>(x, y);
      if (seen.insert(std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | p.blue).second) colours.push_back(p);
    }
  const PF_Pixel8 fills[] = {samples::kSky,  samples::kCloud, samples::kSkin,     samples::kHair,
                             samples::kClothes, samples::kLine, samples::kHighlight, samples::kKey};
  std::vector<PF_Pixel8> out;
  // k counts through 8 fills, 4 steps (26, 29, 32, 35) and 8 sign patterns, and repeats after 256.
  // For k = 45 that is fill 5 (kLine), step 29, red up, green and blue down. The limit on k ends
  // the search when too few candidates pass, so the result can hold fewer than 16.
  for (int k = 0; out.size() < 16 && k < 4000; ++k) {
    const PF_Pixel8 c = fills[k % 8];
    const int step = 26 + k / 8 % 4 * 3, sign[3] = {k / 32 % 2 ? 1 : -1, k / 64 % 2 ? 1 : -1, k / 128 % 2 ? 1 : -1};
    // Even the smallest step moves a colour 3 x 26 = 78 in all, just past the threshold, unless
    // the clamp at 0 or 255 shortens it.
    auto shift = [&](int v, int i) { return A_u_char(std::clamp(v + sign[i] * step, 0, 255)); };
    const PF_Pixel8 slot{255, shift(c.red, 0), shift(c.green, 1), shift(c.blue, 2)};
    // The same test as the peer's match, so a slot that passes is at least 77 away from every
    // colour of the frame.
    if (std::none_of(colours.begin(), colours.end(), [&](const PF_Pixel8& p) { return distance(p, slot) <= kThreshold; }))
      out.push_back(slot);
  }
  return out;
}

// Each list is built on the first call for its size and then kept; callers fetch it before their
// timed loop, so the search is not measured. Any size but 2160 gets the 1080 slots.
const std::vector<PF_Pixel8>& nearMisses(int lines = 1080) {
  if (lines == 2160) {
    static const std::vector<PF_Pixel8> slots = findNearMisses(frame8(2160));
    return slots;
  }
  static const std::vector<PF_Pixel8> slots = findNearMisses(frame8(1080));
  return slots;
}

void keying(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("Keying");
  const auto& slots = nearMisses(lines);
  // Five parameters per slot: slot 0 sets 2, 3 and 4, slot 15 sets 77, 78 and 79.
  for (int s = 0; s < 16 && s < int(slots.size()); ++s) {
    effect->setCheckbox(2 + 5 * s, true);
    effect->setColor(3 + 5 * s, slots[std::size_t(s)]);
    effect->setSlider(4 + 5 * s, kTolerance);
  }
  renderLoop(state, *effect, convertDepth(frame8(lines), depthOfBits(bits)));
}

void colorChange(benchmark::State& state, int bits, int lines) {
  auto effect = openEffect("ColorChange");
  const auto& slots = nearMisses(lines);
  // One tolerance serves all slots here, unlike in keying, so it is set once outside the loop.
  effect->setSlider(1, kTolerance);
  for (int i = 0; i < 16 && i < int(slots.size()); ++i) {
    effect->setCheckbox(4 + 5 * i, true);
    effect->setColor(5 + 5 * i, slots[std::size_t(i)]);
    effect->setColor(6 + 5 * i, {255, 255, 0, 0});
  }
  renderLoop(state, *effect, convertDepth(frame8(lines), depthOfBits(bits)));
}

// Shared by the effect and the peer's mask, so both grow the same pixels.
constexpr PF_Pixel8 kRegion = samples::kLine;  // the drawn lines grow

void expandRegionAs(benchmark::State& state, int bits, int lines, int expand, bool transparent) {
  auto effect = openEffect("ExpandRegion");
  effect->setColor(1, kRegion);
  effect->setSlider(2, expand);
  effect->setCheckbox(3, transparent);
  renderLoop(state, *effect, convertDepth(frame8(lines), depthOfBits(bits)));
}
void expandRegion(benchmark::State& state, int bits, int lines) { expandRegionAs(state, bits, lines, 20, false); }

// The obvious way: every pixel against every slot until one matches.
void peerColorKey(benchmark::State& state) {
  const host::Image& input = frame8();
  host::Image output(input.width(), input.height(), input.depth());
  const auto& slots = nearMisses();
  for (auto _ : state) {
    for (int y = 0; y < input.height(); ++y)
      for (int x = 0; x < input.width(); ++x) {
        const PF_Pixel8 p = input.at<PF_Pixel8>(x, y);
        PF_Pixel8 q = p;
        // No slot matches a pixel of this frame, so the break is never reached and each pixel is
        // compared with the whole list.
        for (const PF_Pixel8& c : slots)
          if (distance(p, c) <= kThreshold) {
            q.alpha = 0;
            break;
          }
        output.at<PF_Pixel8>(x, y) = q;
      }
    benchmark::DoNotOptimize(output.rowData(0));
    // Makes the compiler treat the written pixels as read, so it cannot drop the stores.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(input.width()) * input.height());
}

QZ_DEPTHS_AND_SIZES(keying, "Keying")
QZ_DEPTHS_AND_SIZES(colorChange, "ColorChange")
QZ_DEPTHS_AND_SIZES(expandRegion, "ExpandRegion")
// The cost must not depend on the distance; hiding the rest adds little.
BENCHMARK_CAPTURE(expandRegionAs, 8bit_1, 8, 1080, 1, false)->Name("ExpandRegion/8bit/1080p/expand1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expandRegionAs, 8bit_t, 8, 1080, 20, true)->Name("ExpandRegion/8bit/1080p/transparent")->Unit(benchmark::kMillisecond);
BENCHMARK(peerColorKey)->Name("peer/colorkey/8bit/1080p")->Unit(benchmark::kMillisecond);

#ifdef QZ_HAVE_OPENCV
void peerDilate(benchmark::State& state) {
  const host::Image& frame = frame8();
  cv::Mat mask(frame.height(), frame.width(), CV_8UC1), grown;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const PF_Pixel8 p = frame.at<PF_Pixel8>(x, y);
      // Exact match on colour alone; the mask is built once, outside the timed loop.
      mask.at<std::uint8_t>(y, x) = p.red == kRegion.red && p.green == kRegion.green && p.blue == kRegion.blue ? 255 : 0;
    }
  // 41 = 2 x 20 + 1: the square reaches 20 pixels each way, the distance expandRegion uses.
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(41, 41));
  for (auto _ : state) {
    cv::dilate(mask, grown, square);
    benchmark::DoNotOptimize(grown.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(frame.width()) * frame.height());
}
BENCHMARK(peerDilate)->Name("peer/dilate/8bit/1080p/r20")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace qz::bench
