/*
 * Checks the "Keying" effect against a small reference model of its matching rule. An enabled slot
 * clears a pixel's alpha when the rounded colour distance to the slot's colour is at most a
 * whole-number threshold worked out from the slot's tolerance percentage. The model is threshold,
 * the distance overloads for the three pixel types and expected, while keying sets up an effect
 * from the same list of slots so that both can be compared pixel for pixel. Hand-worked edge cases
 * pin the rule independently of the model. The random and grey sweeps use atTheEdge, which
 * searches with the model's own distance for pixels right at the limit.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <type_traits>
#include <random>
#include <string>

#include "frame/colour.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;
using qz::test::fromSjis;
using qz::test::makeImage;
using qz::test::noLeaks;
using qz::test::openEffect;

// Parameters run in blocks of five from index 1: group start, checkbox, colour, tolerance, group
// end. Slot 9, for example, has its checkbox at 47, colour at 48 and tolerance at 49.
int checkboxOf(int slot) { return 2 + 5 * slot; }
int colourOf(int slot) { return 3 + 5 * slot; }
int toleranceOf(int slot) { return 4 + 5 * slot; }

// The slot colour as the record holds it at each depth.
using qz::test::atDepth;
using qz::test::render;

// The plain scan of the slots, written straight from the rules: the threshold
// in 64-bit floating point, the per-depth rounded channel terms.
long long threshold(double tolerance) { return static_cast<long long>(std::trunc(tolerance * 255.0 * 3.0 / 100.0)); }
// At this depth the rounding changes nothing, because 128 / 255 adds less than one whole step, so
// each term is the plain channel difference. The farthest pair gives 765, which is also the
// threshold for a tolerance of 100.
double distance(const PF_Pixel8& p, const PF_Pixel8& c) {
  auto term = [](int a, int b) { return (std::abs(a - b) * 255 + 128) / 255; };
  return term(p.red, c.red) + term(p.green, c.green) + term(p.blue, c.blue);
}
// Each channel is scaled to 8-bit steps and rounded before summing, so small differences don't add
// up across channels. A difference of 64 gives (16320 + 16384) / 32768 = 0, even in all three
// channels at once, while 65 gives 1.
double distance(const PF_Pixel16& p, const PF_Pixel16& c) {
  auto term = [](int a, int b) { return (std::abs(a - b) * 255 + 16384) / 32768; };
  return term(p.red, c.red) + term(p.green, c.green) + term(p.blue, c.blue);
}
double distance(const PF_PixelFloat& p, const PF_PixelFloat& c) {
  // The product is rounded to float before widening; keeping it in double could move a pixel that
  // sits exactly on an edge to the other side.
  auto scaled = [](float a, float b) { return double(float(std::fabs(a - b) * 255.0f)); };
  const double r = scaled(p.red, c.red), g = scaled(p.green, c.green), b = scaled(p.blue, c.blue);
  // The running total is rounded after each channel, so differences of 0.49 in all three channels
  // still give 0.
  return std::trunc(std::trunc(std::trunc(r + 0.5) + g + 0.5) + b + 0.5);
}

// One enabled slot: index picks the parameter block (0 to 15) and tolerance is a percentage.
struct Slot {
  int index;
  PF_Pixel8 colour;
  double tolerance;
};

template <class Pixel>
Image expected(const Image& input, const std::vector<Slot>& slots) {
  // Starting from a copy carries colours and unmatched alpha through unchanged. Matching reads
  // only the input, and an empty slot list returns the image as it was.
  Image out = input;
  for (int y = 0; y < input.height(); ++y)
    for (int x = 0; x < input.width(); ++x)
      for (const Slot& s : slots)
        if (distance(input.at<Pixel>(x, y), atDepth<Pixel>(s.colour)) <= double(threshold(s.tolerance))) {
          out.at<Pixel>(x, y).alpha = 0;
          break;
        }
  return out;
}

// Slots not listed keep their defaults, with the checkbox off, so they take no part in the render.
std::unique_ptr<qz::host::EffectInstance> keying(const std::vector<Slot>& slots) {
  auto effect = openEffect("Keying");
  for (const Slot& s : slots) {
    effect->setCheckbox(checkboxOf(s.index), true);
    effect->setColor(colourOf(s.index), s.colour);
    effect->setSlider(toleranceOf(s.index), s.tolerance);
  }
  return effect;
}

TEST(Keying, DeclaresSixteenFoldedSlots) {
  auto effect = openEffect("Keying");
  // Sixteen blocks of five, plus index 0, which After Effects reserves for the input layer.
  ASSERT_EQ(effect->paramCount(), 81);
  for (int s = 0; s < 16; ++s) {
    SCOPED_TRACE(s);
    const PF_ParamDef& group = effect->param(1 + 5 * s);
    EXPECT_EQ(group.param_type, PF_Param_GROUP_START);
    EXPECT_EQ(fromSjis(group.name), "透過色" + std::to_string(s));
    EXPECT_EQ(group.flags, PF_ParamFlag_START_COLLAPSED);

    const PF_ParamDef& apply = effect->param(checkboxOf(s));
    EXPECT_EQ(apply.param_type, PF_Param_CHECKBOX);
    EXPECT_EQ(fromSjis(apply.name), "適用");
    EXPECT_STREQ(apply.u.bd.u.nameptr, "Enable");
    EXPECT_EQ(apply.u.bd.value, 0);
    EXPECT_EQ(apply.u.bd.dephault, 0);

    const PF_ParamDef& colour = effect->param(colourOf(s));
    EXPECT_EQ(colour.param_type, PF_Param_COLOR);
    EXPECT_EQ(fromSjis(colour.name), "透過基準色");
    EXPECT_EQ(colour.u.cd.value, (PF_Pixel8{255, 255, 255, 255}));
    EXPECT_EQ(colour.u.cd.dephault, (PF_Pixel8{255, 255, 255, 255}));

    const PF_ParamDef& tolerance = effect->param(toleranceOf(s));
    EXPECT_EQ(tolerance.param_type, PF_Param_FLOAT_SLIDER);
    EXPECT_EQ(fromSjis(tolerance.name), "許容範囲(%)");
    EXPECT_EQ(tolerance.u.fs_d.valid_min, 0.0f);
    EXPECT_EQ(tolerance.u.fs_d.valid_max, 100.0f);
    EXPECT_EQ(tolerance.u.fs_d.slider_min, 0.0f);
    EXPECT_EQ(tolerance.u.fs_d.slider_max, 100.0f);
    EXPECT_EQ(tolerance.u.fs_d.value, 0.0);
    EXPECT_EQ(tolerance.u.fs_d.dephault, 0.0f);
    EXPECT_EQ(tolerance.u.fs_d.precision, 1);
    EXPECT_EQ(tolerance.u.fs_d.curve_tolerance, 0.05f);

    const PF_ParamDef& end = effect->param(5 + 5 * s);
    EXPECT_EQ(end.param_type, PF_Param_GROUP_END);
    EXPECT_STREQ(end.name, "");
    for (int i = 1 + 5 * s; i <= 5 + 5 * s; ++i) EXPECT_EQ(effect->param(i).uu.id, i);
  }
}

// One slot, one pixel repeated over a small padded image: keyed or not.
struct EdgeCase {
  const char* what;
  PixelDepth depth;
  PF_Pixel8 colour;
  double tolerance;
  PF_PixelFloat pixel;  // channels in the render depth's own units
  bool keyed;
};

template <class Pixel>
void checkEdgeCase(const EdgeCase& c) {
  using Ch = decltype(Pixel{}.red);
  // The table holds channels as float for every depth. Whole numbers up to 32768 are exact in
  // float, so the conversion to integer channels loses nothing.
  const Pixel pixel{Ch(c.pixel.alpha), Ch(c.pixel.red), Ch(c.pixel.green), Ch(c.pixel.blue)};
  const Image input = makeImage<Pixel>(3, 2, [&](int, int) { return pixel; });
  for (bool legacy : {false, true}) {
    // After Effects hands 32-bit float frames only to the smart render path, so there is no legacy
    // run to compare.
    if (legacy && c.depth == PixelDepth::F32) continue;
    SCOPED_TRACE(legacy ? "legacy" : "smart");
    // Slot 9 leaves disabled slots both before and after the enabled one.
    auto effect = keying({{9, c.colour, c.tolerance}});
    const Image out = render(*effect, input, legacy);
    Pixel want = pixel;
    if (c.keyed) want.alpha = 0;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out.at<Pixel>(x, y), want);
  }
}

TEST(Keying, ToleranceEdges) {
  constexpr PF_Pixel8 grey{255, 100, 100, 100}, black{255, 0, 0, 0};
  const float g16 = qz::convert8To16(A_u_char{100});  // 12850
  const float g = 100 / 255.0f;
  // A tolerance of 33.3 gives 254.745, cut to a threshold of 254. In 16 bits a difference of 32600
  // makes a term of 254 and still matches; 129 more in another channel adds 1 and no longer does.
  // Float channels may leave 0 to 1: two channels at 2 give 1020, above the 765 that a tolerance
  // of 100 allows.
  const EdgeCase cases[] = {
      {"8-bit tolerance 0, exact", PixelDepth::U8, grey, 0, {200, 100, 100, 100}, true},
      {"8-bit tolerance 0, one off", PixelDepth::U8, grey, 0, {200, 100, 100, 101}, false},
      {"8-bit 33.3, sum 254", PixelDepth::U8, grey, 33.3, {200, 200, 200, 154}, true},
      {"8-bit 33.3, sum 255", PixelDepth::U8, grey, 33.3, {200, 200, 200, 155}, false},
      {"8-bit 100, farthest", PixelDepth::U8, black, 100, {255, 255, 255, 255}, true},
      {"16-bit tolerance 0, 64 off each", PixelDepth::U16, grey, 0, {9, g16 + 64, g16 - 64, g16 + 64}, true},
      {"16-bit tolerance 0, 65 off", PixelDepth::U16, grey, 0, {9, g16, g16 + 65, g16}, false},
      {"16-bit 33.3, terms 254", PixelDepth::U16, black, 33.3, {9, 32600, 0, 0}, true},
      {"16-bit 33.3, terms 254 + 1", PixelDepth::U16, black, 33.3, {9, 32600, 129, 0}, false},
      {"16-bit 100, farthest", PixelDepth::U16, black, 100, {9, 32768, 32768, 32768}, true},
      {"float tolerance 0, under 1/510", PixelDepth::F32, grey, 0, {1, g + 0.00195f, g - 0.00195f, g}, true},
      {"float tolerance 0, over 1/510", PixelDepth::F32, grey, 0, {1, g, g, g + 0.00197f}, false},
      {"float 100, in range", PixelDepth::F32, black, 100, {1, 1, 1, 1}, true},
      {"float 100, beyond range", PixelDepth::F32, black, 100, {1, 2, 2, 0}, false},
      {"float 33.3, negative channel", PixelDepth::F32, black, 33.3, {1, -0.99f, 0, 0}, true},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.depth) {
      case PixelDepth::U8: checkEdgeCase<PF_Pixel8>(c); break;
      case PixelDepth::U16: checkEdgeCase<PF_Pixel16>(c); break;
      case PixelDepth::F32: checkEdgeCase<PF_PixelFloat>(c); break;
    }
  }
}

TEST(Keying, OnlyAlphaChangesAndInputAlphaPlaysNoPart) {
  constexpr PF_Pixel8 key{255, 10, 200, 30};
  const Image input = makeImage<PF_Pixel8>(4, 1, [&](int x, int) -> PF_Pixel8 {
    switch (x) {
      case 0: return {0, 10, 200, 30};    // transparent and matching
      case 1: return {0, 11, 200, 30};    // transparent, matching nothing
      case 2: return {77, 12, 199, 30};   // within tolerance
      default: return {255, 40, 40, 40};  // far away
    }
  });
  // The pixel at x = 2 has distance 2 + 1 + 0 = 3 and loses its alpha; the one at x = 3 has
  // distance 30 + 160 + 10 = 200 and keeps it.
  auto effect = keying({{0, key, 1}});  // threshold 7
  const Image out = render(*effect, input);
  EXPECT_EQ(out.at<PF_Pixel8>(0, 0), (PF_Pixel8{0, 10, 200, 30}));
  EXPECT_EQ(out.at<PF_Pixel8>(1, 0), (PF_Pixel8{0, 11, 200, 30}));
  EXPECT_EQ(out.at<PF_Pixel8>(2, 0), (PF_Pixel8{0, 12, 199, 30}));
  EXPECT_EQ(out.at<PF_Pixel8>(3, 0), (PF_Pixel8{255, 40, 40, 40}));
}

TEST(Keying, DisabledSlotsKeyNothing) {
  const Image input = qz::test::patternImage(17, 9, PixelDepth::U8);
  auto effect = openEffect("Keying");
  for (int s = 0; s < 16; ++s) effect->setSlider(toleranceOf(s), 100);  // would key everything
  EXPECT_TRUE(render(*effect, input).samePixels(input));
  EXPECT_TRUE(render(*effect, input, true).samePixels(input));
  // The count covers both renders above, so another render on this effect before this line would
  // change it.
  EXPECT_EQ(callLog(*effect).count(qz::host::Service::Copy), 2);
}

// A pixel of slot colour c whose one channel moves as far from c as it can
// while the pixel still matches (or, with `beyond`, one step further).
template <class Pixel>
Pixel atTheEdge(Pixel c, long long limit, int channel, int sign, bool beyond) {
  auto at = [&](double d) {
    Pixel p = c;
    auto& ch = channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
    using Ch = std::remove_reference_t<decltype(ch)>;
    double v = double(ch) + sign * d;
    // Integer channels are held in range because converting an out-of-range double to an unsigned
    // type is undefined. Float channels are left free to go below 0 or above 1.
    if constexpr (!std::is_same_v<Ch, float>) v = std::clamp(v, 0.0, std::is_same_v<Ch, A_u_char> ? 255.0 : 32768.0);
    ch = static_cast<Ch>(v);
    return p;
  };
  auto within = [&](double d) { return distance(at(d), c) <= double(limit); };
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    // The bisection keeps lo matching and hi not matching. A distance of 0 always matches, and a
    // shift of 4 gives 1020, above the largest threshold of 765.
    double lo = 0, hi = 4;  // bisection down to neighbouring floats
    for (int i = 0; i < 60; ++i) (within((lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
    return at(beyond ? hi : lo);
  } else {
    const double top = std::is_same_v<Pixel, PF_Pixel8> ? 255 : 32768;
    double d = 0;
    while (d < top && within(d + 1)) ++d;
    // When the channel reaches the end of its range first, the clamp holds it there and the
    // "beyond" pixel can still match. Callers therefore take the wanted result from expected, not
    // from the flag.
    return at(beyond ? d + 1 : d);
  }
}

// Random slots against pixels near their colours, many exactly on the edge of
// matching, at every depth and on both render paths, must give exactly what
// the plain scan of the slots gives.
template <class Pixel>
void checkAgainstPlainScan(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto anyColour = [&](int alpha) {
    return PF_Pixel8{A_u_char(alpha), A_u_char(uniform(0, 255)), A_u_char(uniform(0, 255)), A_u_char(uniform(0, 255))};
  };
  std::vector<Slot> slots;
  for (int s = 0; s < 16; ++s)
    if (uniform(0, 3) != 0) {
      // These sit near rounding steps: 0.1 still gives threshold 0, and 33.3 and 33.4 give 254 and
      // 255.
      const double tolerances[] = {0, 0.1, 1, 3.3, 10, 33.3, 33.4, 50, 100};
      const double tolerance = uniform(0, 2) ? tolerances[uniform(0, 8)] : uniform(0, 1000) / 10.0;
      slots.push_back({s, anyColour(255), tolerance});
    }
  auto pixel = [&]() -> Pixel {
    Pixel p = atDepth<Pixel>(anyColour(uniform(0, 255)));
    // With no slots there is no colour to start from; otherwise about one pixel in five stays
    // unrelated to the slots.
    if (slots.empty() || uniform(0, 4) == 0) {
      if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
        if (uniform(0, 3) == 0) p.green = float(uniform(-3000, 3000)) / 1000.0f;  // beyond 0 ... 1
      }
      return p;
    }
    const Slot& s = slots[std::size_t(uniform(0, int(slots.size()) - 1))];
    const Pixel c = atDepth<Pixel>(s.colour);
    const long long t = threshold(s.tolerance);
    Pixel q = uniform(0, 1) ? atTheEdge(c, t, uniform(0, 2), uniform(0, 1) ? 1 : -1, uniform(0, 1) == 1) : c;
    auto nudge = [&](auto& ch) {
      if constexpr (std::is_same_v<Pixel, PF_Pixel8>) {
        ch = A_u_char(std::clamp<long long>(ch + uniform(-int(t) / 2 - 2, int(t) / 2 + 2), 0, 255));
      } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
        // One 8-bit step is about 128.5 units at this depth, hence 129. The extra 200 lets the
        // nudge cross the 64/65 rounding edge even when the threshold is 0.
        const int reach = int(t) * 129 / 2 + 200;
        ch = A_u_short(std::clamp<long long>(ch + uniform(-reach, reach), 0, 32768));
      } else {
        // The nudge is drawn in thousandths of an 8-bit step, so with threshold 0 it reaches 2 /
        // 255 either way.
        ch += float(uniform(-int(t) * 1000 / 2 - 2000, int(t) * 1000 / 2 + 2000)) / 255000.0f;
      }
    };
    // Only a third of these pixels are nudged, so the rest stay exactly on the edge or on the slot
    // colour.
    if (uniform(0, 2) == 0) nudge(q.red), nudge(q.green), nudge(q.blue);
    // The slot colour's alpha is replaced by a random one, since alpha must not affect matching.
    q.alpha = p.alpha;
    return q;
  };
  // Either size can be 0, so empty images are covered too.
  const Image input = makeImage<Pixel>(uniform(0, 40), uniform(0, 12), [&](int, int) { return pixel(); });
  const Image want = expected<Pixel>(input, slots);
  auto effect = keying(slots);
  EXPECT_TRUE(render(*effect, input).samePixels(want));
  if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>) {
    EXPECT_TRUE(render(*effect, input, true).samePixels(want));
  }
}

// Every grey as a key colour, with pixels on both sides of the edge of matching
// in each channel: the edges fall on every offset from the bounds of the
// per-channel look-up the effect narrows the slots with.
template <class Pixel>
void checkEveryGreyAtTheEdge(double tolerance) {
  for (int first = 0; first < 256; first += 16) {
    std::vector<Slot> slots;
    std::vector<Pixel> pixels;
    for (int s = 0; s < 16; ++s) {
      const A_u_char v = A_u_char(first + s);
      // Neighbouring greys don't hide each other's edges. With threshold 76, (177, 100, 100) is 77
      // from grey 100 and 76 + 1 + 1 = 78 from grey 101, so no other slot catches it.
      slots.push_back({s, {255, v, v, v}, tolerance});
      for (int channel = 0; channel < 3; ++channel)
        for (int sign : {-1, 1})
          for (bool beyond : {false, true})
            pixels.push_back(atTheEdge(atDepth<Pixel>(slots.back().colour), threshold(tolerance), channel, sign, beyond));
    }
    const Image input = makeImage<Pixel>(int(pixels.size()), 1, [&](int x, int) { return pixels[std::size_t(x)]; });
    auto effect = keying(slots);
    EXPECT_TRUE(render(*effect, input).samePixels(expected<Pixel>(input, slots))) << first;
  }
}

TEST(Keying, EveryGreyAtTheEdgeOfMatching) {
  // The thresholds are 0, 76 and 254.
  for (double tolerance : {0.0, 10.0, 33.3}) {
    SCOPED_TRACE(tolerance);
    checkEveryGreyAtTheEdge<PF_Pixel8>(tolerance);
    checkEveryGreyAtTheEdge<PF_Pixel16>(tolerance);
    checkEveryGreyAtTheEdge<PF_PixelFloat>(tolerance);
  }
}

TEST(Keying, SameAsPlainScanOfTheSlots) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    // The trace names the failing seed, which rebuilds the same slots and pixels when run alone
    // with the same toolchain.
    SCOPED_TRACE(seed);
    checkAgainstPlainScan<PF_Pixel8>(seed);
    checkAgainstPlainScan<PF_Pixel16>(seed);
    checkAgainstPlainScan<PF_PixelFloat>(seed);
  }
}

}  // namespace
