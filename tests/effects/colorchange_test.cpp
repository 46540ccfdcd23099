/*
 * Renders the ColorChange effect and compares the frames with a plain restatement of its rule: a
 * pixel whose summed channel distance to a slot's colour is within the limit takes that slot's new
 * colour and keeps its own alpha, the lowest slot winning. Hand-computed cases pin down the limits
 * at the three depths, and seeded random images are then checked against the plain scan. Both
 * build the effect from a list of slots through the same helper, and integer depths are rendered
 * on the legacy path as well as the smart one.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/colour.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;
using qz::test::fromSjis;
using qz::test::makeImage;
using qz::test::noLeaks;
using qz::test::openEffect;

constexpr int kTolerance = 1, kApplyAll = 2;
// Parameter 0 is the layer, 1 and 2 are the tolerance and the master switch, and a slot takes five
// from 3 + 5 * slot: group start, checkbox, before, after, group end. Slot 15 thus has its
// checkbox at 79 and its group end at 82, the last of 83.
int checkboxOf(int slot) { return 4 + 5 * slot; }
int beforeOf(int slot) { return 5 + 5 * slot; }
int afterOf(int slot) { return 6 + 5 * slot; }

using qz::test::atDepth;
using qz::test::render;

// The rules written out plainly: limit and distance per depth.
template <class Pixel>
double limit(double tolerance) {
  // Tolerance is a percentage of the largest possible sum over three channels. At 8 bits, 1 gives
  // 7.65, cut to 7; at 16 bits, 983.04, cut to 983. Float counts in steps of 1/10000 and keeps the
  // fraction, so 1 gives 300.
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) return std::trunc(tolerance * 255.0 * 3.0 / 100.0);
  else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return std::trunc(tolerance * 32768.0 * 3.0 / 100.0);
  else return tolerance * 3.0 * 10000.0 / 100.0;
}
// The unsigned channels are promoted to int before the subtraction, so a negative difference does
// not wrap. Alpha takes no part in the match.
double distance(const PF_Pixel8& p, const PF_Pixel8& c) {
  return std::abs(p.red - c.red) + std::abs(p.green - c.green) + std::abs(p.blue - c.blue);
}
double distance(const PF_Pixel16& p, const PF_Pixel16& c) {
  return std::abs(p.red - c.red) + std::abs(p.green - c.green) + std::abs(p.blue - c.blue);
}
double distance(const PF_PixelFloat& p, const PF_PixelFloat& c) {
  // Each channel is rounded to the nearest step before summing, so a difference of 0.00004 counts
  // as 0 and 0.00006 as 1. Nothing is clamped: values outside 0 to 1 add their full distance.
  auto steps = [](float a, float b) { return std::trunc(double(std::fabs(a - b)) * 10000.0 + 0.5); };
  return steps(p.red, c.red) + steps(p.green, c.green) + steps(p.blue, c.blue);
}

struct Slot {
  int index;
  PF_Pixel8 before, after;
};

// The slots are scanned in the order given, so the caller must pass them by ascending index for
// the first match to be the lowest slot.
template <class Pixel>
Image expected(const Image& input, double tolerance, const std::vector<Slot>& slots) {
  // Starting from a copy leaves unmatched pixels and all alphas as they were. Matching reads the
  // input, not this copy, so a new colour is never matched again by a later slot.
  Image out = input;
  for (int y = 0; y < input.height(); ++y)
    for (int x = 0; x < input.width(); ++x)
      for (const Slot& s : slots)  // in slot order
        if (distance(input.at<Pixel>(x, y), atDepth<Pixel>(s.before)) <= limit<Pixel>(tolerance)) {
          Pixel& o = out.at<Pixel>(x, y);
          const Pixel a = atDepth<Pixel>(s.after);
          o.red = a.red, o.green = a.green, o.blue = a.blue;
          break;
        }
  return out;
}

// The master switch is left at its default, which is on; a test that wants it off sets it on the
// returned effect.
std::unique_ptr<qz::host::EffectInstance> colorChange(double tolerance, std::vector<Slot> slots) {
  auto effect = openEffect("ColorChange");
  effect->setSlider(kTolerance, tolerance);
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.index < b.index; });
  for (const Slot& s : slots) {
    effect->setCheckbox(checkboxOf(s.index), true);
    effect->setColor(beforeOf(s.index), s.before);
    effect->setColor(afterOf(s.index), s.after);
  }
  return effect;
}

TEST(ColorChange, DeclaresToleranceSwitchAndSixteenFoldedSlots) {
  auto effect = openEffect("ColorChange");
  ASSERT_EQ(effect->paramCount(), 83);
  const PF_ParamDef& tolerance = effect->param(kTolerance);
  EXPECT_EQ(tolerance.param_type, PF_Param_FLOAT_SLIDER);
  EXPECT_EQ(fromSjis(tolerance.name), "許容値");
  EXPECT_EQ(tolerance.u.fs_d.valid_min, 0.0f);
  EXPECT_EQ(tolerance.u.fs_d.valid_max, 100.0f);
  EXPECT_EQ(tolerance.u.fs_d.slider_min, 0.0f);
  EXPECT_EQ(tolerance.u.fs_d.slider_max, 100.0f);
  EXPECT_EQ(tolerance.u.fs_d.value, 0.0);
  EXPECT_EQ(tolerance.u.fs_d.precision, 1);
  EXPECT_EQ(tolerance.u.fs_d.curve_tolerance, 0.05f);
  const PF_ParamDef& all = effect->param(kApplyAll);
  EXPECT_EQ(all.param_type, PF_Param_CHECKBOX);
  EXPECT_EQ(fromSjis(all.name), "すべて実行");
  EXPECT_STREQ(all.u.bd.u.nameptr, "Enable");
  EXPECT_EQ(all.u.bd.value, 1);
  EXPECT_EQ(all.u.bd.dephault, 1);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const PF_ParamDef& group = effect->param(3 + 5 * i);
    EXPECT_EQ(group.param_type, PF_Param_GROUP_START);
    EXPECT_EQ(fromSjis(group.name), "変更色" + std::to_string(i));
    EXPECT_EQ(group.flags, PF_ParamFlag_START_COLLAPSED);
    const PF_ParamDef& apply = effect->param(checkboxOf(i));
    EXPECT_EQ(apply.param_type, PF_Param_CHECKBOX);
    EXPECT_EQ(fromSjis(apply.name), "実行");
    EXPECT_STREQ(apply.u.bd.u.nameptr, "Enable");
    EXPECT_EQ(apply.u.bd.value, 0);
    for (int at : {beforeOf(i), afterOf(i)}) {
      const PF_ParamDef& colour = effect->param(at);
      EXPECT_EQ(colour.param_type, PF_Param_COLOR);
      EXPECT_EQ(colour.u.cd.value, (PF_Pixel8{255, 255, 255, 255}));
      EXPECT_EQ(colour.u.cd.dephault, (PF_Pixel8{255, 255, 255, 255}));
    }
    EXPECT_EQ(fromSjis(effect->param(beforeOf(i)).name), "変更前");
    EXPECT_EQ(fromSjis(effect->param(afterOf(i)).name), "変更後");
    EXPECT_EQ(effect->param(7 + 5 * i).param_type, PF_Param_GROUP_END);
    EXPECT_STREQ(effect->param(7 + 5 * i).name, "");
  }
  // Ids equal the indices from 1 up. After Effects uses them to match the parameters of saved
  // projects, so renumbering would attach old values to the wrong controls.
  for (int i = 1; i < 83; ++i) EXPECT_EQ(effect->param(i).uu.id, i);
}

// One pixel repeated over a small padded image, rendered on every path of its depth.
struct Case {
  const char* what;
  PixelDepth depth;
  double tolerance;
  bool applyAll;
  std::vector<Slot> slots;
  // Float holds every whole number up to 32768 exactly, so one field type can carry 8-bit and
  // 16-bit channels without loss.
  PF_PixelFloat pixel, want;  // channels in the depth's own units
};

template <class Pixel>
void check(const Case& c) {
  using Ch = decltype(Pixel{}.red);
  auto at = [](PF_PixelFloat p) { return Pixel{Ch(p.alpha), Ch(p.red), Ch(p.green), Ch(p.blue)}; };
  const Pixel pixel = at(c.pixel), want = at(c.want);
  const Image input = makeImage<Pixel>(3, 2, [&](int, int) { return pixel; });
  for (bool legacy : {false, true}) {
    // The legacy path is exercised at the integer depths alone.
    if (legacy && c.depth == PixelDepth::F32) continue;
    SCOPED_TRACE(legacy ? "legacy" : "smart");
    auto effect = colorChange(c.tolerance, c.slots);
    effect->setCheckbox(kApplyAll, c.applyAll);
    const Image out = render(*effect, input, legacy);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out.at<Pixel>(x, y), want);
  }
}

TEST(ColorChange, Cases) {
  constexpr PF_Pixel8 teal{255, 20, 140, 130}, red{17, 250, 0, 0}, blue{255, 0, 0, 250};
  const float t16r = qz::convert8To16(A_u_char{20}), t16g = qz::convert8To16(A_u_char{140}),
              t16b = qz::convert8To16(A_u_char{130});  // 2570, 17991, 16705
  const float tr = 20 / 255.0f, tg = 140 / 255.0f, tb = 130 / 255.0f;
  // The paired rows sit on either side of a limit. From teal, 23, 138, 132 is 3 + 2 + 2 = 7 away
  // and matches at tolerance 1, while blue 133 makes it 8. At float, 2.0, 0.5, -0.5 is 20000 +
  // 5000 + 5000 = 30000 steps from black, exactly the limit at 100; -0.5001 makes it 30001.
  const Case cases[] = {
      {"master switch off", PixelDepth::U8, 100, false, {{0, teal, red}}, {9, 20, 140, 130}, {9, 20, 140, 130}},
      {"no slot enabled", PixelDepth::U8, 100, true, {}, {9, 20, 140, 130}, {9, 20, 140, 130}},
      {"8-bit tolerance 0, exact", PixelDepth::U8, 0, true, {{2, teal, red}}, {9, 20, 140, 130}, {9, 250, 0, 0}},
      {"8-bit tolerance 0, one off", PixelDepth::U8, 0, true, {{2, teal, red}}, {9, 20, 140, 131}, {9, 20, 140, 131}},
      {"8-bit tolerance 100, farthest colour", PixelDepth::U8, 100, true, {{5, {255, 255, 255, 255}, red}, {6, teal, blue}},
       {9, 0, 0, 0}, {9, 250, 0, 0}},
      {"8-bit tolerance 1: limit 7", PixelDepth::U8, 1, true, {{0, teal, red}}, {9, 23, 138, 132}, {9, 250, 0, 0}},
      {"8-bit tolerance 1: 8 away", PixelDepth::U8, 1, true, {{0, teal, red}}, {9, 23, 138, 133}, {9, 23, 138, 133}},
      {"lowest slot wins", PixelDepth::U8, 0, true, {{9, teal, blue}, {3, teal, red}}, {9, 20, 140, 130}, {9, 250, 0, 0}},
      {"transparent pixel recoloured", PixelDepth::U8, 0, true, {{15, teal, red}}, {0, 20, 140, 130}, {0, 250, 0, 0}},
      {"16-bit converted colour", PixelDepth::U16, 0, true, {{1, teal, red}}, {7, t16r, t16g, t16b}, {7, 32125, 0, 0}},
      {"16-bit one unit off", PixelDepth::U16, 0, true, {{1, teal, red}}, {7, t16r, t16g, t16b + 1}, {7, t16r, t16g, t16b + 1}},
      {"16-bit colour times 128", PixelDepth::U16, 0, true, {{1, teal, red}}, {7, 2560, 17920, 16640}, {7, 2560, 17920, 16640}},
      {"16-bit tolerance 1: limit 983", PixelDepth::U16, 1, true, {{1, teal, red}}, {7, t16r + 983, t16g, t16b}, {7, 32125, 0, 0}},
      {"16-bit tolerance 1: 984 away", PixelDepth::U16, 1, true, {{1, teal, red}}, {7, t16r + 492, t16g - 492, t16b},
       {7, t16r + 492, t16g - 492, t16b}},
      {"float tolerance 0, 0.00004 off", PixelDepth::F32, 0, true, {{4, teal, red}}, {0.5f, tr + 0.00004f, tg, tb - 0.00004f},
       {0.5f, 250 / 255.0f, 0, 0}},
      {"float tolerance 0, 0.00006 off", PixelDepth::F32, 0, true, {{4, teal, red}}, {0.5f, tr, tg + 0.00006f, tb},
       {0.5f, tr, tg + 0.00006f, tb}},
      {"float beyond 0 ... 1", PixelDepth::F32, 100, true, {{4, {255, 0, 0, 0}, red}}, {1, 2.0f, 0.5f, -0.5f}, {1, 250 / 255.0f, 0, 0}},
      {"float too far beyond", PixelDepth::F32, 100, true, {{4, {255, 0, 0, 0}, red}}, {1, 2.0f, 0.5f, -0.5001f}, {1, 2.0f, 0.5f, -0.5001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.depth) {
      case PixelDepth::U8: check<PF_Pixel8>(c); break;
      case PixelDepth::U16: check<PF_Pixel16>(c); break;
      case PixelDepth::F32: check<PF_PixelFloat>(c); break;
    }
  }
}

TEST(ColorChange, CopiesOnceWhateverTheSwitch) {
  const Image input = qz::test::patternImage(5, 4, PixelDepth::U8);
  // At tolerance 100 the slot would match any 8-bit pixel, so a switch that was ignored would
  // recolour the whole frame.
  auto effect = colorChange(100, {{0, {255, 1, 2, 3}, {255, 4, 5, 6}}});
  effect->setCheckbox(kApplyAll, false);
  EXPECT_TRUE(render(*effect, input).samePixels(input));
  EXPECT_EQ(callLog(*effect).count(qz::host::Service::Copy), 1);
}

// A pixel of colour c whose one channel moves as far from c as it can while
// still within `tolerance` (or, with `beyond`, one step further).
template <class Pixel>
Pixel atTheEdge(Pixel c, double tolerance, int channel, int sign, bool beyond) {
  auto at = [&](double d) {
    Pixel p = c;
    auto& ch = channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
    using Ch = std::remove_reference_t<decltype(ch)>;
    double v = double(ch) + sign * d;
    // The clamp keeps the value inside the channel's range, since converting an out-of-range
    // double to an integer type is undefined. Float channels are left free to go past 0 and 1.
    if constexpr (!std::is_same_v<Ch, float>) v = std::clamp(v, 0.0, std::is_same_v<Ch, A_u_char> ? 255.0 : 32768.0);
    ch = static_cast<Ch>(v);
    return p;
  };
  auto within = [&](double d) { return distance(at(d), c) <= limit<Pixel>(tolerance); };
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    // One channel can move at most 3.0, the 30000 steps allowed at tolerance 100, so 4 is sure to
    // lie outside. Halving keeps lo matching and hi not matching, judged on the value after it is
    // stored as float.
    double lo = 0, hi = 4;
    for (int i = 0; i < 60; ++i) (within((lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
    return at(beyond ? hi : lo);
  } else {
    const double top = std::is_same_v<Pixel, PF_Pixel8> ? 255 : 32768;
    // For red 20 going up at 8 bits with tolerance 1, the search ends at lo 7 and hi 8, giving 27
    // and 28. Where the clamp stops the move first, the pixel for hi may still match; the expected
    // image is computed from the pixel itself, so the comparison holds.
    double lo = 0, hi = top + 1;  // within(lo), and not within(hi) unless clamped
    while (hi - lo > 1) (within(std::floor((lo + hi) / 2)) ? lo : hi) = std::floor((lo + hi) / 2);
    return at(beyond ? hi : lo);
  }
}

// Random slots against pixels near their colours, many on the edge of
// matching, must give what the plain scan of the slots in order gives.
template <class Pixel>
void checkAgainstPlainScan(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto anyColour = [&](int alpha) {
    return PF_Pixel8{A_u_char(alpha), A_u_char(uniform(0, 255)), A_u_char(uniform(0, 255)), A_u_char(uniform(0, 255))};
  };
  const double tolerances[] = {0, 0.1, 1, 3.3, 10, 33.3, 50, 100};
  // Two runs in three take a listed tolerance, the rest a multiple of 0.1 from 0 to 100.
  const double tolerance = uniform(0, 2) ? tolerances[uniform(0, 7)] : uniform(0, 1000) / 10.0;
  std::vector<Slot> slots;
  for (int s = 0; s < 16; ++s)
    if (uniform(0, 3) != 0) {
      PF_Pixel8 before = anyColour(255);
      // With the same colour to look for, the earlier slot must win, so this slot's new colour
      // must not appear for that match.
      if (!slots.empty() && uniform(0, 5) == 0) before = slots.back().before;  // a shadowed slot
      slots.push_back({s, before, anyColour(uniform(0, 255))});
    }
  auto pixel = [&]() -> Pixel {
    Pixel p = atDepth<Pixel>(anyColour(uniform(0, 255)));
    // The empty test has to come first: with no slots, the index range below would run from 0 to
    // -1.
    if (slots.empty() || uniform(0, 4) == 0) return p;
    const Pixel c = atDepth<Pixel>(slots[std::size_t(uniform(0, int(slots.size()) - 1))].before);
    Pixel q = atTheEdge(c, tolerance, uniform(0, 2), uniform(0, 1) ? 1 : -1, uniform(0, 1) == 1);
    // The edge pixel carries the slot colour's alpha; a random one shows that alpha neither
    // affects the match nor is overwritten.
    q.alpha = p.alpha;
    return q;
  };
  // Width and height may be 0, so empty images are covered too.
  const Image input = makeImage<Pixel>(uniform(0, 40), uniform(0, 12), [&](int, int) { return pixel(); });
  const Image want = expected<Pixel>(input, tolerance, slots);
  auto effect = colorChange(tolerance, slots);
  EXPECT_TRUE(render(*effect, input).samePixels(want));
  if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>) {
    EXPECT_TRUE(render(*effect, input, true).samePixels(want));
  }
}

TEST(ColorChange, SameAsPlainScanOfTheSlots) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    checkAgainstPlainScan<PF_Pixel8>(seed);
    checkAgainstPlainScan<PF_Pixel16>(seed);
    checkAgainstPlainScan<PF_PixelFloat>(seed);
  }
}

}  // namespace
