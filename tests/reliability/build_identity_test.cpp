// Deterministic renders give the same pixels in every build (Linux, Windows)
// and with any number of workers: the checksums below are shared by all builds,
// so a build whose arithmetic or worker split differs fails here.
#include <cstdint>
#include <cstring>

#include "effects/bandingreducer/bandingreducer.h"
#include "effects/noisecut/noisecut.h"
#include "frame/platform_threads.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;

// FNV-1a, 64 bits, over each row's pixels (not the padding).
template <class Pixel>
std::uint64_t checksum(const Image& image) {
  std::uint64_t h = 14695981039346656037ull;
  const std::size_t bytes = static_cast<std::size_t>(image.width()) * sizeof(Pixel);
  for (int y = 0; y < image.height(); ++y) {
    const unsigned char* row = image.rowData(y);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

// An 8-bit level per channel from integer arithmetic alone (no library random
// numbers, whose sequences may differ between builds): a slow ramp that bands,
// noise of a few levels, a hard edge, and alpha 255, 0 and 90 in turn.
int level(int x, int y, int c) {
  std::uint32_t n = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(c) * 83492791u;
  n = (n ^ (n >> 13)) * 0x5bd1e995u;
  const int noise = static_cast<int>((n >> 24) % 7) - 3;
  const int ramp = 40 + (x * 3 + y * 2 + c * 17) / 4;
  const int edge = x > 30 ? 90 : 0;
  const int v = ramp + edge + noise;
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

template <class Pixel>
Image fixedImage() {
  const int alphas[3] = {255, 0, 90};
  return test::makeImage<Pixel>(47, 29, [&](int x, int y) {
    // The 16-bit and float levels leave the 8-bit grid, so each depth's own arithmetic shows.
    auto channel = [](int v, int c) -> typename Depth<Pixel>::Channel {
      if constexpr (Depth<Pixel>::isFloat) return static_cast<float>(v) / 251.0f;
      else if constexpr (Depth<Pixel>::bits == 16) return static_cast<A_u_short>(v * 128 + c * 5);
      else return static_cast<A_u_char>(v);
    };
    Pixel p;
    p.alpha = channel(alphas[(x + 2 * y) % 3], 0);
    p.red = channel(level(x, y, 0), 1);
    p.green = channel(level(x, y, 1), 2);
    p.blue = channel(level(x, y, 2), 3);
    return p;
  });
}

// The host's copy, for the effects' opening copy of the input.
template <class Pixel>
PF_Err copyWorld(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect*, PF_Rect*) {
  const std::size_t bytes = static_cast<std::size_t>(src->width) * sizeof(Pixel);
  for (A_long y = 0; y < src->height; ++y)
    std::memcpy(static_cast<char*>(dst->data) + y * dst->rowbytes, static_cast<const char*>(src->data) + y * src->rowbytes,
                bytes);
  return PF_Err_NONE;
}

// Renders with the effect's own code compiled in here, where the pool's
// processor count can be forced.
template <class Effect, class Pixel>
Image renderWith(int processors, const Image& input, const typename Effect::Params& params) {
  Image in = input, out(input.width(), input.height(), input.depth());
  PF_UtilCallbacks utils{};
  utils.copy = &copyWorld<Pixel>;
  PF_InData inData{};
  inData.utils = &utils;
  platform::threadTestHooks.processors = processors;
  const PF_Err err = Effect::template render<Pixel>(&inData, &in.world(), &out.world(), &params);
  platform::threadTestHooks = {};
  EXPECT_EQ(err, PF_Err_NONE);
  return out;
}

template <class Pixel>
constexpr int bitsOf() {
  return Depth<Pixel>::isFloat ? 32 : Depth<Pixel>::bits;
}

struct Expected {
  int bits;
  std::uint64_t noiseCut, bandingReducer;
};
// Computed once and checked in every build; a change here needs a reason.
constexpr Expected kExpected[] = {
    {8, 0xddac51d667414c9full, 0x58389b5b560c2ad5ull},
    {16, 0x6329aed0c866c700ull, 0x1010f34333840ee1ull},
    {32, 0xcb09dfc5217a6043ull, 0x2565f7314f3a2f72ull},
};

template <class Pixel>
void checkDepth() {
  const Expected* want = nullptr;
  for (const Expected& e : kExpected)
    if (e.bits == bitsOf<Pixel>()) want = &e;
  ASSERT_NE(want, nullptr);
  const Image in = fixedImage<Pixel>();
  const NoiseCutParams noiseCut{3, 4.0, 8.0};
  // Strength 0: no dither, so nothing random is left.
  const BandingReducerParams banding{2.5, 1, 5, 0.0};
  for (const int workers : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(bitsOf<Pixel>()) + " bits, " + std::to_string(workers) + " workers");
    const std::uint64_t noise = checksum<Pixel>(renderWith<NoiseCut, Pixel>(workers, in, noiseCut));
    const std::uint64_t band = checksum<Pixel>(renderWith<BandingReducer, Pixel>(workers, in, banding));
    EXPECT_EQ(noise, want->noiseCut) << "NoiseCut gave 0x" << std::hex << noise;
    EXPECT_EQ(band, want->bandingReducer) << "BandingReducer gave 0x" << std::hex << band;
  }
}

TEST(BuildIdentity, DeterministicRendersGiveTheSamePixelsEverywhere) {
  checkDepth<PF_Pixel8>();
  checkDepth<PF_Pixel16>();
  checkDepth<PF_PixelFloat>();
}

}  // namespace
}  // namespace qz
