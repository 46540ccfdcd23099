/*
 * Exercises the PseudoShading effect in two ways. The earlier tests open the effect in a test
 * host, set parameters by index, render a small synthetic image and compare pixels, or count the
 * host services that the render called. The later ones leave the effect aside and run its line
 * map, mask builder, blend table and blend passes directly against slow, plain versions written
 * here. Checks that apply to several pixel depths are templates which a TEST instantiates per
 * depth. Random pictures come from fixed seeds, so a failing case comes back on the next run,
 * provided the order of the random draws is kept.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

#include "effects/pseudoshading/blend_lanes.h"
#include "effects/pseudoshading/line_mask.h"
#include "effects/pseudoshading/pseudoshading.h"
#include "effects/pseudoshading/self_blend.h"
#include "frame/colour.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;
using qz::host::Service;
using qz::test::fromSjis;
using qz::test::makeImage;
using qz::test::noLeaks;
using qz::test::openEffect;

// Parameter indices.
constexpr int kLine1 = 2;
// These indices must agree with the table in DeclaresLinesAndTwoPasses. Tests set just the values
// they need and lean on the defaults there: shade range 10 and strength 1 keep the shade on, while
// highlight range 0 keeps the highlight off until a test raises kHighRange.
constexpr int kShadeEmphasis = 8, kShadeRange = 9, kShadeStrength = 10, kShadeTone = 11, kShadeMode = 12;
constexpr int kHighEmphasis = 15, kHighRange = 16, kHighStrength = 17, kHighTone = 18, kHighMode = 19;
// Popup values count from 1. The direct tests loop over the same numbers, 1 to 4, when they call
// withSelfBlendMode.
enum Mode { kMultiply = 1, kScreen = 2, kAdd = 3, kSubtract = 4 };

// Channels are in the order alpha, red, green, blue. This is also the default of the four line
// colours, so a test that sets no colour gets black lines.
constexpr PF_Pixel8 kBlack{255, 0, 0, 0};

using qz::test::atDepth;
using qz::test::depthOf;
using qz::test::render;

// Both render paths where the depth has them.
template <class Pixel, class F>
void onEveryPath(F&& f) {
  for (bool legacy : {false, true}) {
    // The float depth is rendered through the smart path alone.
    if (legacy && std::is_same_v<Pixel, PF_PixelFloat>) continue;
    SCOPED_TRACE(legacy ? "legacy" : "smart");
    f(legacy);
  }
}

// The count of 21 is the 20 entries below plus index 0, the input layer, which the table leaves
// out. Saved projects and the index constants above both rest on this order, so a parameter put in
// the middle shifts what follows it.
TEST(PseudoShading, DeclaresLinesAndTwoPasses) {
  auto effect = openEffect("PseudoShading");
  ASSERT_EQ(effect->paramCount(), 21);
  struct Entry {
    int index;
    PF_ParamType kind;
    const char* name;
    double dflt, min, max;
  };
  const Entry entries[] = {
      {1, PF_Param_GROUP_START, "陰対象の主線", 0, 0, 0},
      {2, PF_Param_COLOR, "主線の色1", 0, 0, 0},
      {3, PF_Param_COLOR, "主線の色2", 0, 0, 0},
      {4, PF_Param_COLOR, "主線の色3", 0, 0, 0},
      {5, PF_Param_COLOR, "主線の色4", 0, 0, 0},
      {6, PF_Param_GROUP_END, "", 0, 0, 0},
      {7, PF_Param_GROUP_START, "シェード設定", 0, 0, 0},
      {8, PF_Param_SLIDER, "主線強調量", 5, 0, 20},
      {9, PF_Param_FLOAT_SLIDER, "範囲", 10, 0, 100},
      {10, PF_Param_FLOAT_SLIDER, "強さ", 1, 0, 20},
      {11, PF_Param_FLOAT_SLIDER, "トーン", 0, -1, 1},
      {12, PF_Param_POPUP, "効果", 1, 0, 0},
      {13, PF_Param_GROUP_END, "", 0, 0, 0},
      {14, PF_Param_GROUP_START, "ハイライト設定", 0, 0, 0},
      {15, PF_Param_SLIDER, "主線強調量", 0, 0, 20},
      {16, PF_Param_FLOAT_SLIDER, "範囲", 0, 0, 100},
      {17, PF_Param_FLOAT_SLIDER, "強さ", 1, 0, 20},
      {18, PF_Param_FLOAT_SLIDER, "トーン", 0, -1, 1},
      {19, PF_Param_POPUP, "効果", 2, 0, 0},
      {20, PF_Param_GROUP_END, "", 0, 0, 0},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    const PF_ParamDef& def = effect->param(e.index);
    // The id equals the index, so moving a parameter shows up here even if its type and name still
    // fit.
    EXPECT_EQ(def.uu.id, e.index);
    // Fatal on purpose: the switch below reads the union member that belongs to e.kind, and with
    // another type those bytes would mean something else.
    ASSERT_EQ(def.param_type, e.kind);
    EXPECT_EQ(fromSjis(def.name), e.name);
    switch (e.kind) {
      case PF_Param_GROUP_START: EXPECT_EQ(def.flags, PF_ParamFlag_START_COLLAPSED); break;
      case PF_Param_COLOR: EXPECT_EQ(def.u.cd.value, kBlack); break;
      case PF_Param_SLIDER:
        EXPECT_EQ(def.u.sd.value, e.dflt);
        EXPECT_EQ(def.u.sd.valid_min, e.min);
        EXPECT_EQ(def.u.sd.valid_max, e.max);
        EXPECT_EQ(def.u.sd.slider_max, e.max);
        break;
      case PF_Param_FLOAT_SLIDER:
        EXPECT_EQ(def.u.fs_d.value, e.dflt);
        EXPECT_EQ(def.u.fs_d.valid_min, e.min);
        EXPECT_EQ(def.u.fs_d.valid_max, e.max);
        EXPECT_EQ(def.u.fs_d.slider_min, e.min);
        EXPECT_EQ(def.u.fs_d.precision, 1);
        break;
      case PF_Param_POPUP:
        // Popups have no range to compare, so min and max stay 0 in the table; the number of
        // choices and their text are checked instead. The text fixes the order behind Mode: choice
        // 1 multiplies, choice 4 subtracts.
        EXPECT_EQ(def.u.pd.value, e.dflt);
        EXPECT_EQ(def.u.pd.num_choices, 4);
        EXPECT_EQ(fromSjis(def.u.pd.u.namesptr), "乗算|スクリーン|加算|減算");
        break;
      default: break;
    }
  }
}

// Fill colours in flat areas crossed by black lines every fifth column.
template <class Pixel>
Image linedPattern(int width, int height) {
  // Lines fall on columns 2, 7, 12 and so on, so an image less than three columns wide gets no
  // line column from here.
  const Image pattern = qz::test::patternImage(width, height, depthOf<Pixel>());
  return makeImage<Pixel>(width, height, [&](int x, int y) {
    return x % 5 == 2 ? atDepth<Pixel>(kBlack) : pattern.at<Pixel>(x, y);
  });
}

template <class Pixel>
void checkRangesBelowThresholdTouchNothing() {
  const Image input = linedPattern<Pixel>(23, 11);
  // 0.0009 sits just under 0.001, the range at which
  // LineBandReachesEmphasisPixelsClippedToTheImage expects pixels to change. Lines are present and
  // both strengths keep their default of 1, so the small ranges alone must hold the output equal
  // to the input.
  for (auto [shade, highlight] : {std::pair{0.0, 0.0}, std::pair{0.0009, 0.0009}}) {
    SCOPED_TRACE(shade);
    onEveryPath<Pixel>([&](bool legacy) {
      auto effect = openEffect("PseudoShading");
      effect->setSlider(kShadeRange, shade);
      effect->setSlider(kHighRange, highlight);
      // Drops what opening the effect and setting its sliders logged, so that the counts below
      // belong to the render.
      callLog(*effect).clear();
      EXPECT_TRUE(render(*effect, input, legacy).samePixels(input));
      // rfind with position 0 is a prefix test: it returns 0 for a suite name that starts with
      // AEGP and npos for other names. The smart path may therefore acquire suites, just none of
      // that family.
      for (const auto& call : callLog(*effect).of(Service::AcquireSuite))
        EXPECT_EQ(call.suite.rfind("AEGP", 0), std::string::npos) << call.suite;
      // The legacy path is held to more: no suite of whatever name.
      if (legacy) {
        EXPECT_EQ(callLog(*effect).count(Service::AcquireSuite), 0);
      }
      EXPECT_EQ(callLog(*effect).count(Service::AegpNew), 0);
      EXPECT_EQ(callLog(*effect).count(Service::RegisterWithAEGP), 0);
    });
  }
}

TEST(PseudoShading, RangesBelowThresholdAreIdentityWithoutAnySuite) {
  checkRangesBelowThresholdTouchNothing<PF_Pixel8>();
  checkRangesBelowThresholdTouchNothing<PF_Pixel16>();
  checkRangesBelowThresholdTouchNothing<PF_PixelFloat>();
}

template <class Pixel>
void checkStrengthZeroIsIdentity() {
  // With weight 0 a blend has to give back its channel exactly. In the rounding used by
  // ToneShapesTheWeightAtHalfMask this is u * (1 - 0) + 0.5 cut to an integer, which is u again.
  const Image input = linedPattern<Pixel>(31, 13);
  onEveryPath<Pixel>([&](bool legacy) {
    auto effect = openEffect("PseudoShading");
    effect->setSlider(kShadeStrength, 0);
    effect->setSlider(kHighRange, 10);
    effect->setSlider(kHighStrength, 0);
    EXPECT_TRUE(render(*effect, input, legacy).samePixels(input));
    // One blur for the shade, whose range is 10 by default, and one for the highlight. The count
    // shows that both passes really ran and that the unchanged picture does not come from skipping
    // them.
    EXPECT_EQ(callLog(*effect).count(Service::AegpFastBlur), 2);
  });
}

TEST(PseudoShading, StrengthZeroIsIdentityAtIntegerDepths) {
  checkStrengthZeroIsIdentity<PF_Pixel8>();
  checkStrengthZeroIsIdentity<PF_Pixel16>();
}

// The band a pass treats: with a blur too small to spread at 8 bits, exactly
// the pixels within `emphasis` rows and columns of a line change.
TEST(PseudoShading, LineBandReachesEmphasisPixelsClippedToTheImage) {
  struct Case {
    const char* what;
    int emphasis;
    std::vector<std::pair<int, int>> lines;
  };
  // Worked out: emphasis 3 around (7, 6) covers columns 4 to 10 and rows 3 to 9, so 48 pixels
  // change besides the line. At the corner the band is cut to 3 by 3, leaving 8. The run of three
  // reaches columns 4 to 8 and rows 3 to 5, leaving 12. With emphasis 0 the band is the lines
  // themselves and nothing changes.
  const Case cases[] = {
      {"one pixel, emphasis 3", 3, {{7, 6}}},
      {"corner pixel, clipped", 2, {{0, 0}}},
      {"run of three, emphasis 1", 1, {{5, 4}, {6, 4}, {7, 4}}},
      {"emphasis 0: only the lines, which never change", 0, {{7, 6}, {8, 6}}},
  };
  constexpr PF_Pixel8 fill{255, 200, 120, 40};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto isLine = [&](int x, int y) {
      for (auto [lx, ly] : c.lines)
        if (lx == x && ly == y) return true;
      return false;
    };
    // The band is a square, not a disc: the column and row distances are compared separately, so a
    // diagonal neighbour counts as distance 1.
    auto inBand = [&](int x, int y) {
      for (auto [lx, ly] : c.lines)
        if (std::abs(lx - x) <= c.emphasis && std::abs(ly - y) <= c.emphasis) return true;
      return false;
    };
    const Image input = makeImage<PF_Pixel8>(15, 12, [&](int x, int y) { return isLine(x, y) ? kBlack : fill; });
    auto effect = openEffect("PseudoShading");
    effect->setSlider(kShadeEmphasis, c.emphasis);
    // Just large enough for the shade to run; at 0.0009 the pass would be left out and no band
    // would show.
    effect->setSlider(kShadeRange, 0.001);
    const Image out = render(*effect, input);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 15; ++x) {
        const bool changed = !(out.at<PF_Pixel8>(x, y) == input.at<PF_Pixel8>(x, y));
        EXPECT_EQ(changed, inBand(x, y) && !isLine(x, y)) << x << "," << y;
      }
  }
}

// Lines everywhere but a small hole, grown over the whole image: in the middle
// the blurred mask is at its maximum and the weight is 1.
template <class Pixel>
void checkStrongestMask() {
  const PF_Pixel8 lines[4] = {{255, 0, 0, 0}, {255, 250, 0, 0}, {128, 0, 250, 0}, {0, 0, 0, 250}};
  constexpr PF_Pixel8 fill{200, 90, 160, 230}, clear{0, 90, 160, 230};
  // The hole spans columns and rows 11 to 13, and (13, 13) in it is transparent. Around it each
  // quadrant has a line colour of its own: the top left takes lines[3], the top right lines[2],
  // the bottom left lines[1] and the bottom right lines[0]. The expected result therefore covers
  // all four colour parameters.
  const Image input = makeImage<Pixel>(25, 25, [&](int x, int y) {
    if (std::abs(x - 12) <= 1 && std::abs(y - 12) <= 1) return atDepth<Pixel>(x == 13 && y == 13 ? clear : fill);
    return atDepth<Pixel>(lines[(x < 12) + 2 * (y < 12)]);
  });
  onEveryPath<Pixel>([&](bool legacy) {
    auto effect = openEffect("PseudoShading");
    for (int i = 0; i < 4; ++i) effect->setColor(kLine1 + i, lines[i]);
    effect->setSlider(kShadeEmphasis, 20);
    effect->setSlider(kShadeRange, 1);
    // Strength 2 leaves some slack. By the weight formula in ToneShapesTheWeightAtHalfMask with
    // tone 0, a mask of two thirds already gives (1 - sin(30 degrees)) * 2 = 1, and more is
    // clamped to 1.
    effect->setSlider(kShadeStrength, 2);
    effect->setPopup(kShadeMode, kSubtract);
    const Image out = render(*effect, input, legacy);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) {
        const Pixel& in = input.at<Pixel>(x, y);
        Pixel want = in;
        // Subtracting a channel from itself at weight 1 leaves 0, and the alpha stays that of the
        // input, 200 at 8 bits. Lines and the transparent pixel must keep their own values.
        if (std::abs(x - 12) <= 1 && std::abs(y - 12) <= 1 && !(x == 13 && y == 13)) want = {in.alpha, 0, 0, 0};
        EXPECT_EQ(out.at<Pixel>(x, y), want) << x << "," << y;
      }
  });
}

TEST(PseudoShading, SubtractAtFullWeightZeroesFillButNeverLinesOrTransparentPixels) {
  checkStrongestMask<PF_Pixel8>();
  checkStrongestMask<PF_Pixel16>();
  checkStrongestMask<PF_PixelFloat>();
}

// Line columns alternating with fill columns, blurred by three boxes of radius
// 1.5 each way, leave a mask of exactly half strength on the fill columns.
// Green and blue round differently with a more precise pi at tones -1 and 0.
TEST(PseudoShading, ToneShapesTheWeightAtHalfMask) {
  // 32768 is the full value of a 16-bit channel, hence the division by 32768 in the multiply
  // formula below.
  const PF_Pixel16 fill{32768, 20000, 1664, 561};
  const Image input = makeImage<PF_Pixel16>(41, 41, [&](int x, int) {
    return x % 2 == 0 ? PF_Pixel16{32768, 0, 0, 0} : fill;
  });
  for (double tone : {-1.0, 0.0, 1.0}) {
    SCOPED_TRACE(tone);
    auto effect = openEffect("PseudoShading");
    effect->setSlider(kShadeEmphasis, 0);
    // The box radius is the range divided by the square root of 3, so this range gives the radius
    // 1.5 that the comment above counts on.
    effect->setSlider(kShadeRange, 1.5 * std::sqrt(3.0));
    effect->setSlider(kShadeTone, tone);
    const Image out = render(*effect, input);
    // At half mask sn is about 0.7071, so the weight comes to 0.0858 at tone -1, 0.2929 at tone 0
    // and 0.5 at tone 1. The shortened pi has to stay as it is, because more digits would round
    // some expected channels to another integer. The final factor 1.0 is the default strength.
    const double v = 0.5, sn = std::sin((1 - v) * 3.141592 * 0.5);
    const double w = std::clamp(((1 - tone) * (1 - sn) + v * tone) * 1.0, 0.0, 1.0);
    // Mixes the squared channel with the channel itself, then adds 0.5 and truncates to round to
    // the nearest integer. For red at tone 1: 20000 * 20000 / 32768 is 12207.03, half of that plus
    // 10000 is 16103.52, and the result is 16104.
    auto multiply = [&](double u) { return A_u_short(w * (u * u * (1.0 / 32768)) + u * (1 - w) + 0.5); };
    const PF_Pixel16 want{32768, multiply(fill.red), multiply(fill.green), multiply(fill.blue)};
    // Odd columns are the fill. At least ten pixels are left out along each border, where the
    // alternating pattern ends and the blurred mask need not be one half.
    for (int y = 10; y <= 30; ++y)
      for (int x = 11; x <= 29; x += 2) EXPECT_EQ(out.at<PF_Pixel16>(x, y), want) << x << "," << y;
  }
}

TEST(PseudoShading, HighlightBlendsTheShadeResult) {
  constexpr PF_Pixel8 fill{255, 200, 150, 100};
  const Image input = makeImage<PF_Pixel8>(21, 9, [&](int x, int) { return x < 5 ? kBlack : fill; });
  auto effect = openEffect("PseudoShading");
  effect->setSlider(kShadeEmphasis, 0);
  effect->setSlider(kShadeRange, 2);
  // At tone 1 the weight is the mask times the strength, clamped to 1, so with strength 20 a mask
  // of 0.05 is already enough for a full blend. The same holds for the highlight below.
  effect->setSlider(kShadeStrength, 20);
  effect->setSlider(kShadeTone, 1);
  effect->setPopup(kShadeMode, kSubtract);
  effect->setSlider(kHighEmphasis, 0);
  effect->setSlider(kHighRange, 2);
  effect->setSlider(kHighStrength, 20);
  effect->setSlider(kHighTone, 1);
  const Image both = render(*effect, input);
  // Range 0 turns the shade off in the same effect, so the second render differs from the first by
  // that pass alone.
  effect->setSlider(kShadeRange, 0);
  const Image highlightOnly = render(*effect, input);
  // Next to the lines the shade takes the fill to black, and screening black
  // leaves it black; the highlight alone brightens the same pixel.
  EXPECT_EQ(both.at<PF_Pixel8>(5, 4), (PF_Pixel8{255, 0, 0, 0}));
  EXPECT_NE(highlightOnly.at<PF_Pixel8>(5, 4), fill);
  // Away from the lines the shade does nothing and the highlight screens fully.
  constexpr PF_Pixel8 screened{255, 243, 212, 161};
  EXPECT_EQ(both.at<PF_Pixel8>(20, 4), screened);
  EXPECT_EQ(highlightOnly.at<PF_Pixel8>(20, 4), screened);
}

TEST(PseudoShading, FloatResultsAreClampedIntoRange) {
  // Red and green lie outside 0 to 1 from the start, which shows in a single render both that a
  // blended pixel is clamped and that a pixel the pass skips is not.
  const PF_PixelFloat fill{1, 1.5f, -0.25f, 0.75f};
  const Image input = makeImage<PF_PixelFloat>(30, 5, [&](int x, int) {
    return x < 3 ? PF_PixelFloat{1, 0, 0, 0} : fill;
  });
  auto effect = openEffect("PseudoShading");
  effect->setSlider(kShadeEmphasis, 0);
  effect->setSlider(kShadeRange, 3);
  effect->setSlider(kShadeStrength, 20);
  effect->setSlider(kShadeTone, 1);
  effect->setPopup(kShadeMode, kAdd);
  const Image out = render(*effect, input);
  EXPECT_EQ(out.at<PF_PixelFloat>(3, 2), (PF_PixelFloat{1, 1, 0, 1}));  // weight 1: (3, -0.5, 1.5) clamped
  int changed = 0;
  for (int x = 3; x < 30; ++x) {
    const PF_PixelFloat& p = out.at<PF_PixelFloat>(x, 2);
    // A pixel the pass has written cannot equal the fill, since its red of 1.5 would have been
    // clamped to 1. This comparison thus separates touched pixels from untouched ones without
    // knowing how far the blur reaches.
    if (p == fill) continue;
    ++changed;
    EXPECT_EQ(p.red, 1.0f) << x;
    EXPECT_EQ(p.green, 0.0f) << x;
    // Red and green end at their limits whatever the weight, but blue is 0.75 * (1 + w): a weight
    // of 0.2 gives 0.9, so only the upper bound can be stated.
    EXPECT_LE(p.blue, 1.0f) << x;
  }
  // Without this the loop could pass by skipping every pixel; it also demands that the blur
  // spreads beyond the first three columns.
  EXPECT_GT(changed, 3);
  EXPECT_EQ(out.at<PF_PixelFloat>(29, 2), fill);  // beyond the blur: untouched, over range and all
}

// A float line colour matches channel by channel: green (0, 1, 0) must not
// take in a red of one ten-thousandth, as a single number made of the three
// rounded channels would.
TEST(PseudoShading, FloatLineColourMatchesChannelByChannel) {
  // No pixel here is pure green, so the render must find no line at all. If column 5 were taken
  // for one, the shade would change the grey pixels beside it.
  const Image input = makeImage<PF_PixelFloat>(12, 6, [](int x, int) {
    return x == 5 ? PF_PixelFloat{1, 0.0001f, 0, 0} : PF_PixelFloat{1, 0.5f, 0.5f, 0.5f};
  });
  auto effect = openEffect("PseudoShading");
  effect->setColor(kLine1, {255, 0, 255, 0});
  EXPECT_TRUE(render(*effect, input).samePixels(input));
  const Image lined = makeImage<PF_PixelFloat>(12, 6, [&](int x, int y) {
    return x == 5 ? PF_PixelFloat{1, 0, 0, 0} : input.at<PF_PixelFloat>(x, y);
  });
  effect->setColor(kLine1, {255, 0, 0, 0});  // around a real line the same fill does shade
  EXPECT_FALSE(render(*effect, lined).samePixels(lined));
}

TEST(PseudoShading, ScratchImageThatCannotBeHadIsReportedAndReleased) {
  const Image input = linedPattern<PF_Pixel8>(16, 8);
  for (Service failing : {Service::AegpNew, Service::AegpFillOut}) {
    SCOPED_TRACE(qz::host::serviceName(failing));
    auto effect = openEffect("PseudoShading");
    // Turns the highlight on as well, so that a failure in the shade must also stop the work of
    // the second pass.
    effect->setSlider(kHighRange, 5);
    faultPlan(*effect).failOn(failing, 1);
    Image out(16, 8, PixelDepth::U8);
    // smartRender is called directly because the error code itself is under test. Failing to
    // create the scratch image and failing to clear it must both come back as out of memory.
    EXPECT_EQ(effect->smartRender(input, out), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(noLeaks(*effect));
    // The failure comes before the first blur, and nothing may be blurred after it.
    EXPECT_EQ(callLog(*effect).count(Service::AegpFastBlur), 0);
  }
}

TEST(PseudoShading, BlurTheHostCouldNotMakeFailsTheRender) {
  const Image input = linedPattern<PF_Pixel8>(16, 8);
  for (int k : {1, 2}) {  // the shade's blur, the highlight's
    SCOPED_TRACE(k);
    auto effect = openEffect("PseudoShading");
    effect->setSlider(kHighRange, 5);
    faultPlan(*effect).failOn(Service::AegpFastBlur, k);
    Image out(16, 8, PixelDepth::U8);
    // The exact code is left open; what counts is that the render does not report success with a
    // mask that was never blurred.
    EXPECT_NE(effect->smartRender(input, out), PF_Err_NONE);
    EXPECT_TRUE(noLeaks(*effect));
    // The count equals k because the failed call is logged too: when the shade's blur fails the
    // highlight's is never asked for, and when the second fails the first has already run.
    EXPECT_EQ(callLog(*effect).count(Service::AegpFastBlur), k);
  }
}

TEST(PseudoShading, TinyImagesRender) {
  // Of these sizes only 3x1 is wide enough to get a line column from linedPattern. Emphasis 20 and
  // the blur ranges all reach far past the borders.
  for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Image input = linedPattern<PF_Pixel16>(w, h);
    auto effect = openEffect("PseudoShading");
    effect->setSlider(kHighRange, 4);
    effect->setSlider(kShadeEmphasis, 20);
    const Image out = render(*effect, input);
    // Colours are left unchecked. What must hold at every size is that the render succeeds and
    // keeps each alpha, since a pass writes the input's alpha back.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(out.at<PF_Pixel16>(x, y).alpha, input.at<PF_Pixel16>(x, y).alpha);
  }
}

// The band as first painted: each run of line pixels sets the whole rectangle
// it reaches, row by row, over a cleared block; then, away from the lines,
// every alpha turned into MAX - alpha.
template <class Pixel>
Image bandPaintedRectangleByRectangle(const std::vector<std::uint8_t>& line, int w, int h, int grow, bool away) {
  Image mask(w, h, depthOf<Pixel>());
  const auto max = qz::Depth<Pixel>::max;
  // A negative growth paints nothing, not even the lines. The inversion below still applies, so
  // with `away` the mask is then full everywhere.
  if (grow >= 0) {
    // Rectangles are clipped to the image, so growth beyond its longer side adds nothing; on a 29
    // by 17 block 40 acts as 29.
    grow = std::min(grow, std::max(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w;) {
        if (!line[std::size_t(y * w + x)]) {
          ++x;
          continue;
        }
        // The run is s up to but not including x, which is why the right edge is x - 1 + grow. A
        // run over columns 5 to 7 with growth 1 paints columns 4 to 8. Overlapping rectangles do
        // no harm, as they all write the same maximum.
        const int s = x;
        while (x < w && line[std::size_t(y * w + x)]) ++x;
        for (int r = std::max(0, y - grow); r <= std::min(h - 1, y + grow); ++r)
          for (int c = std::max(0, s - grow); c <= std::min(w - 1, x - 1 + grow); ++c) mask.at<Pixel>(c, r).alpha = max;
      }
  }
  if (away)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mask.at<Pixel>(x, y).alpha = max - mask.at<Pixel>(x, y).alpha;
  return mask;
}

// Random line pictures on narrow and wide blocks, with runs at both row ends
// and a growth past the block: the band made by rows and runs is the painted
// one, whatever the scratch world held.
TEST(PseudoShading, LineBandByRowsEqualsTheBandPaintedRectangleByRectangle) {
  std::mt19937 rng(5);
  const PF_Pixel16 line{32768, 0, 0, 0}, fill{32768, 9000, 9000, 9000};
  // The growth values include none at all (-1), the bare lines (0) and one larger than either side
  // of every block (40).
  for (int w : {1, 2, 3, 29})
    for (int h : {1, 2, 17})
      for (int grow : {-1, 0, 1, 3, 40})
        for (bool away : {false, true}) {
          std::bernoulli_distribution isLine(0.15);
          const Image input = makeImage<PF_Pixel16>(w, h, [&](int, int) { return isLine(rng) ? line : fill; });
          const qz::Extent extent{w, h};
          const qz::pseudoshading::LineMap lines(input.world(), extent, std::array<PF_Pixel16, 4>{line, line, line, line});
          std::vector<std::uint8_t> marks;
          qz::pseudoshading::LineRows rows(lines);
          // The painted reference starts from the line marks that the code itself found, so this
          // test judges how the band grows, not how lines are recognised.
          for (int y = 0; y < h; ++y) marks.insert(marks.end(), rows(y), rows(y) + w);
          Image got(w, h, PixelDepth::U16, 10);
          // Must come before buildLineMask: a pixel the builder failed to write would keep 0x5A
          // bytes instead of a mask value.
          for (int y = 0; y < h; ++y) std::memset(got.rowData(y), 0x5A, got.rowBytes());
          qz::pseudoshading::buildLineMask<PF_Pixel16>(got.world(), lines, extent, grow, away);
          EXPECT_TRUE(got.samePixels(bandPaintedRectangleByRectangle<PF_Pixel16>(marks, w, h, grow, away)))
              << w << "x" << h << " grow " << grow << " away " << away;
        }
}

// The 8-bit pass looks its blends up: every alpha and channel value gives
// what the blend itself gives, in every mode.
TEST(PseudoShading, EightBitBlendTableHoldsTheBlendOfEveryValue) {
  const qz::pseudoshading::ShadeWeight<PF_Pixel8> weight(0.3, 1.7);
  // withSelfBlendMode turns the run-time number into the template argument M, so one loop reaches
  // all four instantiations. A failed ASSERT leaves just the lambda, and the remaining modes are
  // still checked.
  for (int mode = 1; mode <= 4; ++mode)
    qz::pseudoshading::withSelfBlendMode(mode, [&]<qz::pseudoshading::SelfBlendMode M>() {
      const qz::pseudoshading::SelfBlend8Table<M> table(weight);
      for (int a = 0; a < 256; ++a)
        for (int u = 0; u < 256; ++u)
          ASSERT_EQ(table(A_u_char(a), A_u_char(u)), (qz::pseudoshading::selfBlend<M, PF_Pixel8>(A_u_char(u), weight(A_u_char(a)))))
              << "mode " << mode << " alpha " << a << " channel " << u;
    });
}

// A pass as first written, pixel by pixel: every pixel the mask reaches that is
// neither transparent nor of a line colour becomes the blend of the input (or
// of the output so far) at the mask's weight, with the input's alpha.
template <qz::pseudoshading::SelfBlendMode M, class Pixel>
void passPixelByPixel(const Image& in, Image& out, const Image& mask, const Pixel& line,
                      const qz::pseudoshading::ShadeWeight<Pixel>& weight, bool fromOutput) {
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      const Pixel s = in.at<Pixel>(x, y);
      const auto a = mask.at<Pixel>(x, y).alpha;
      // Whether a pixel is treated depends on the input even when the colours come from the
      // output. A pixel that an earlier pass turned into the line colour is therefore still
      // blended by the next one.
      if (a == 0 || s.alpha == 0 || qz::sameColour(s, line)) continue;
      Pixel& o = out.at<Pixel>(x, y);
      // A copy, since the three blends must all start from the value before `o` is overwritten.
      const Pixel base = fromOutput ? o : s;
      const double w = weight(a);
      o = {s.alpha, qz::pseudoshading::selfBlend<M, Pixel>(base.red, w), qz::pseudoshading::selfBlend<M, Pixel>(base.green, w),
           qz::pseudoshading::selfBlend<M, Pixel>(base.blue, w)};
    }
}

// Pictures in runs of a few pixels (a line colour, a transparent one) and
// masks in runs of zero, full and other alphas, with an output that already
// differs from the input in places: the pass, which reuses the last result
// along repeats, gives the per-pixel bits at every depth and mode.
template <class Pixel>
void passMatchesPixelByPixel() {
  using C = typename qz::Depth<Pixel>::Channel;
  std::mt19937 rng(17);
  const Pixel line = atDepth<Pixel>(PF_Pixel8{255, 20, 20, 20});
  const std::array<Pixel, 4> palette = {line, atDepth<Pixel>(PF_Pixel8{0, 90, 90, 90}),
                                        atDepth<Pixel>(PF_Pixel8{255, 200, 120, 40}),
                                        atDepth<Pixel>(PF_Pixel8{128, 250, 250, 3})};
  // `pick` has one value more than the palette has entries; 4 stands for a random pixel.
  // Reordering the draws changes every picture that follows.
  std::uniform_int_distribution<int> pick(0, 4), run(1, 9), kind(0, 3), value(0, 255);
  auto runs = [&](int w, int h, auto make) {
    Image image(w, h, depthOf<Pixel>(), 16);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w;) {
        const Pixel v = make();
        for (int n = run(rng); n > 0 && x < w; --n, ++x) image.at<Pixel>(x, y) = v;
      }
    return image;
  };
  for (int w : {1, 2, 5, 37})
    for (int mode = 1; mode <= 4; ++mode)
      for (bool fromOutput : {false, true}) {
        const int h = 5;
        const Image in = runs(w, h, [&] {
          const int p = pick(rng);
          return p < 4 ? palette[std::size_t(p)] : atDepth<Pixel>(PF_Pixel8{A_u_char(value(rng)), 1, 2, A_u_char(value(rng))});
        });
        const Image mask = runs(w, h, [&] {
          const int k = kind(rng);
          const C a = k == 0 ? C(0) : k == 1 ? C(qz::Depth<Pixel>::max)
                                             : atDepth<Pixel>(PF_Pixel8{A_u_char(value(rng)), 0, 0, 0}).alpha;
          return Pixel{a, 0, 0, 0};
        });
        // Both outputs start with a green that differs from the input on every third diagonal.
        // Input and mask may then repeat from one pixel to the next while the output does not, so
        // a result reused without looking at the output would be wrong when blending from it.
        // Skipped pixels must keep the altered green.
        Image want = in;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if ((x + y) % 3 == 0) want.at<Pixel>(x, y).green = atDepth<Pixel>(PF_Pixel8{0, 0, 77, 0}).green;
        // Copied before either pass runs, so the two start from identical pixels.
        Image got = want;
        const qz::pseudoshading::ShadeWeight<Pixel> weight(0.2, 1.5);
        const qz::pseudoshading::LineMap lines(in.world(), qz::Extent{w, h}, std::array<Pixel, 4>{line, line, line, line});
        qz::pseudoshading::withSelfBlendMode(mode, [&]<qz::pseudoshading::SelfBlendMode M>() {
          passPixelByPixel<M>(in, want, mask, line, weight, fromOutput);
          qz::pseudoshading::blendPass<M, Pixel>(in.world(), got.world(), mask.world(), lines, qz::Extent{w, h}, weight,
                                                 fromOutput);
        });
        ASSERT_TRUE(got.samePixels(want)) << qz::host::depthName(in.depth()) << " width " << w << " mode " << mode
                                          << " from output " << fromOutput;
      }
}

TEST(PseudoShading, PassGivesThePixelByPixelBitsAtEveryDepthAndMode) {
  passMatchesPixelByPixel<PF_Pixel8>();
  passMatchesPixelByPixel<PF_Pixel16>();
  passMatchesPixelByPixel<PF_PixelFloat>();
}

// Every byte of two images' rows, padding included.
bool sameRowBytes(const Image& a, const Image& b) {
  // Rows of different length count as unequal before memcmp is reached, which would otherwise read
  // past the shorter one.
  if (a.height() != b.height() || a.rowBytes() != b.rowBytes()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.rowData(y), b.rowData(y), a.rowBytes()) != 0) return false;
  return true;
}

// The 8-bit pass eight pixels at a time against one at a time, on pictures
// made of runs (so that whole steps share alpha and colour, or lie outside the
// mask), with transparent and line pixels, an output that already differs from
// the input, the output being the input, and widths around a step.
TEST(PseudoShading, EightBitPassInWideVectorsGivesThePlainBytes) {
  // If the fastest row function is the plain one, the test would compare it with itself and prove
  // nothing.
  if (qz::pseudoshading::fastestBlendRow8() == qz::pseudoshading::blendRow8) GTEST_SKIP() << "no wide vectors here";
  struct Case {
    int width, height, padding;
    bool inPlace;
  };
  // Around a step of eight: widths 1 and 7 never fill one, 8 is exactly one, 9 is one and a single
  // pixel over, 33 is four and one over, 150 is eighteen and six over. Width 0 must touch nothing
  // but still keep its padding.
  const Case cases[] = {{0, 3, 24, false}, {1, 4, 0, false}, {7, 5, 24, true}, {8, 5, 0, false},
                        {9, 6, 4, true},   {33, 7, 24, false}, {33, 7, 0, true}, {150, 9, 8, false}};
  constexpr PF_Pixel8 line{255, 20, 20, 20};
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> byte(0, 255), run(1, 20), kind(0, 5);
  // Runs of one value from `make`, now and then a long one.
  auto runs = [&](const Case& c, auto make) {
    Image image(c.width, c.height, PixelDepth::U8, c.padding);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width;) {
        const PF_Pixel8 v = make();
        // One run in six is 70 pixels long, enough to contain at least seven whole steps of equal
        // pixels; the short runs change value inside a step.
        for (int n = kind(rng) == 0 ? 70 : run(rng); n > 0 && x < c.width; --n, ++x) image.at<PF_Pixel8>(x, y) = v;
      }
    return image;
  };
  auto anyByte = [&] { return A_u_char(byte(rng)); };
  const qz::pseudoshading::ShadeWeight<PF_Pixel8> weight(-0.4, 2.5);
  for (const Case& c : cases)
    for (int mode = 1; mode <= 4; ++mode)
      for (bool fromOutput : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " padding " << c.padding << " in place "
                                          << c.inPlace << " mode " << mode << " from output " << fromOutput);
        const Image in = runs(c, [&] {
          switch (kind(rng)) {
            case 0: return line;
            case 1: return PF_Pixel8{0, anyByte(), anyByte(), anyByte()};
            default: return PF_Pixel8{anyByte(), anyByte(), anyByte(), anyByte()};
          }
        });
        const Image mask = runs(c, [&] {
          const int k = kind(rng);
          // A third of the runs are 0 and a sixth are full. The colour bytes are noise: a wide
          // step that took one of them for the alpha would part from the plain result.
          return PF_Pixel8{A_u_char(k < 2 ? 0 : k == 2 ? 255 : byte(rng)), anyByte(), anyByte(), anyByte()};
        });
        Image before = in;
        // About a quarter of the pixels get another blue, but not for in-place cases, where output
        // and input are one image. The bytes behind the last pixel are set to 0xA5, so a vector
        // written past the width would show up in sameRowBytes.
        for (int y = 0; y < c.height; ++y) {
          for (int x = 0; x < c.width; ++x)
            if (!c.inPlace && byte(rng) < 64) before.at<PF_Pixel8>(x, y).blue = anyByte();
          std::memset(before.rowData(y) + std::size_t(c.width) * 4, 0xA5, before.rowBytes() - std::size_t(c.width) * 4);
        }
        const qz::Extent extent{c.width, c.height};
        const qz::pseudoshading::LineMap lines(in.world(), extent, std::array<PF_Pixel8, 4>{line, line, line, line});
        qz::pseudoshading::withSelfBlendMode(mode, [&]<qz::pseudoshading::SelfBlendMode M>() {
          const auto table = std::make_unique<qz::pseudoshading::SelfBlend8Table<M>>(weight);
          // Each version gets its own copy, because an in-place pass overwrites the input it reads
          // and the second run would otherwise start from blended pixels.
          Image plain = before, wide = before;
          qz::pseudoshading::blendPass8(c.inPlace ? plain.world() : in.world(), plain.world(), mask.world(), lines,
                                        extent, table->entries(), fromOutput, qz::pseudoshading::blendRow8);
          qz::pseudoshading::blendPass8(c.inPlace ? wide.world() : in.world(), wide.world(), mask.world(), lines,
                                        extent, table->entries(), fromOutput, qz::pseudoshading::fastestBlendRow8());
          EXPECT_TRUE(sameRowBytes(wide, plain));
          // Guards against two versions that agree because neither did anything. Narrower pictures
          // are exempt, since they may hold nothing but skipped pixels.
          if (c.width >= 8) {
            EXPECT_FALSE(sameRowBytes(plain, before)) << "a picture the pass leaves as it was";
          }
        });
      }
}

}  // namespace
