#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "effects/gradation/area_group.h"
#include "effects/gradation/blur_area.h"
#include "effects/gradation/gradation.h"
#include "effects/gradation/regions.h"
#include "frame/pixel_runs.h"
#include "frame/colour.h"
#include "host/blur/fast_blur.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;
using qz::host::Service;
using qz::test::makeImage;
using qz::test::noLeaks;
using qz::test::openEffect;

int colourOf(int target) { return 2 + 4 * target; }
int channelOf(int target) { return 3 + 4 * target; }
int qualityOf(int channel) { return 66 + 5 * channel; }
int rangeOf(int channel) { return 67 + 5 * channel; }
int segmentationOf(int channel) { return 68 + 5 * channel; }

constexpr PF_Pixel8 kRed{255, 220, 30, 40}, kBlue{255, 20, 60, 210}, kGreen{255, 30, 200, 60};

using qz::test::atDepth;
using qz::test::depthOf;
using qz::test::render;

template <class Pixel>
bool sameRgb(const Pixel& a, const Pixel& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::vector<double> blurRadii(qz::host::EffectInstance& effect) {
  std::vector<double> radii;
  for (const auto& call : callLog(effect).of(Service::AegpFastBlur)) radii.push_back(call.radius);
  return radii;
}

// Red and blue meeting down the middle, a green stripe that is no target, a
// transparent red pixel and some partly transparent target pixels. In float
// some target pixels lie a little off their target, still matching it.
template <class Pixel>
Image twoColourPicture(int width = 24, int height = 10) {
  return makeImage<Pixel>(width, height, [&](int x, int y) {
    if (y == 3 && x == 5) return atDepth<Pixel>({0, kRed.red, kRed.green, kRed.blue});
    if (y == 7) return atDepth<Pixel>(kGreen);
    Pixel p = atDepth<Pixel>(x < width / 2 ? kRed : kBlue);
    if (x % 7 == 3) p.alpha = atDepth<Pixel>({90, 0, 0, 0}).alpha;
    if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
      if (x % 3 == 1) p.red -= 0.00002f;
    }
    return p;
  });
}

// What one blur of the members gives: a transparent image holding the given
// colours at full alpha where `member` says, blurred by the host.
template <class Pixel>
Image blurredMembers(const Image& input, const std::function<bool(int, int)>& member,
                     const std::function<Pixel(int, int)>& colour, double radius, PF_Quality quality) {
  Image scratch(input.width(), input.height(), input.depth());
  for (int y = 0; y < input.height(); ++y)
    for (int x = 0; x < input.width(); ++x) {
      Pixel p{};
      if (member(x, y)) p = colour(x, y), p.alpha = atDepth<Pixel>({255, 0, 0, 0}).alpha;
      scratch.at<Pixel>(x, y) = p;
    }
  qz::host::fastBlur(scratch.pixels(), radius, quality, 1);
  return scratch;
}

template <class Pixel>
void expectColoursFrom(const Image& out, const Image& input, const Image& blurred,
                       const std::function<bool(int, int)>& member) {
  for (int y = 0; y < input.height(); ++y)
    for (int x = 0; x < input.width(); ++x) {
      Pixel want = input.at<Pixel>(x, y);
      if (member(x, y)) {
        const Pixel& b = blurred.at<Pixel>(x, y);
        want.red = b.red, want.green = b.green, want.blue = b.blue;
      }
      EXPECT_EQ(out.at<Pixel>(x, y), want) << x << "," << y;
    }
}

TEST(Gradation, DeclaresSixteenTargetsAndEightBlurChannels) {
  auto effect = openEffect("Gradation");
  ASSERT_EQ(effect->paramCount(), 105);
  for (int t = 0; t < 16; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(std::string(effect->param(1 + 4 * t).name), "target" + std::to_string(t));
    EXPECT_EQ(effect->param(1 + 4 * t).flags, PF_ParamFlag_START_COLLAPSED);
    EXPECT_EQ(std::string(effect->param(colourOf(t)).name), "color");
    EXPECT_EQ(effect->param(colourOf(t)).u.cd.value, (PF_Pixel8{255, 255, 255, 255}));
    const PF_ParamDef& channel = effect->param(channelOf(t));
    EXPECT_EQ(std::string(channel.name), "channel");
    EXPECT_STREQ(channel.u.pd.u.namesptr, "ch0|ch1|ch2|ch3|ch4|ch5|ch6|ch7");
    EXPECT_EQ(channel.u.pd.value, 1);
    EXPECT_EQ(effect->param(4 + 4 * t).param_type, PF_Param_GROUP_END);
  }
  for (int j = 0; j < 8; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(std::string(effect->param(65 + 5 * j).name), "blur-channel " + std::to_string(j));
    const PF_ParamDef& quality = effect->param(qualityOf(j));
    EXPECT_STREQ(quality.u.pd.u.namesptr, "Low|High");
    EXPECT_EQ(quality.u.pd.value, 1);
    const PF_ParamDef& range = effect->param(rangeOf(j));
    EXPECT_EQ(std::string(range.name), "range");
    EXPECT_EQ(range.u.fs_d.value, j < 2 ? 10.0 : 0.0);
    EXPECT_EQ(range.u.fs_d.valid_max, 255.0f);
    const PF_ParamDef& segmentation = effect->param(segmentationOf(j));
    EXPECT_EQ(std::string(segmentation.name), "segmentation");
    EXPECT_STREQ(segmentation.u.bd.u.nameptr, "Enable");
    EXPECT_EQ(segmentation.u.bd.value, 0);
    EXPECT_EQ(effect->param(69 + 5 * j).param_type, PF_Param_GROUP_END);
    EXPECT_EQ(effect->param(69 + 5 * j).uu.id, 69 + 5 * j);
  }
}

// Sixteen white targets on channel 0: a single colour blurred with itself is
// itself; channel 1 runs without targets and changes nothing.
TEST(Gradation, DefaultsRunChannelsZeroAndOneAndChangeNothing) {
  const Image input = makeImage<PF_Pixel8>(20, 9, [](int x, int y) {
    return (x + y) % 4 ? PF_Pixel8{255, 255, 255, 255} : PF_Pixel8{200, 10, 20, 30};
  });
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy);
    auto effect = openEffect("Gradation");
    EXPECT_TRUE(render(*effect, input, legacy).samePixels(input));
    EXPECT_EQ(blurRadii(*effect), (std::vector<double>{12, 12}));
    for (const auto& call : callLog(*effect).of(Service::AegpFastBlur)) {
      EXPECT_EQ(call.quality, PF_Quality_LO);
      EXPECT_EQ(call.mode, PF_MF_Alpha_PREMUL);
    }
  }
}

TEST(Gradation, RangeZeroSkipsItsChannel) {
  const Image input = twoColourPicture<PF_Pixel8>();
  struct Case {
    double range0, range1;
    std::vector<double> radii;
  };
  for (const Case& c : {Case{0, 10, {12}}, Case{10, 0, {12}}, Case{0, 0, {}}, Case{0.0008, 2.5, {3}}}) {
    SCOPED_TRACE(c.range0);
    auto effect = openEffect("Gradation");
    effect->setColor(colourOf(0), kRed);
    effect->setColor(colourOf(1), kBlue);
    effect->setSlider(rangeOf(0), c.range0);
    effect->setSlider(rangeOf(1), c.range1);
    const Image out = render(*effect, input);
    EXPECT_EQ(blurRadii(*effect), c.radii);
    if (c.range0 < 0.001) {
      EXPECT_TRUE(out.samePixels(input));
    }
  }
}

// Target pixels take the colour of the blur of all target pixels of their
// channel; everything else, and every alpha, stays as it was.
template <class Pixel>
void checkChannelBlur() {
  const Image input = twoColourPicture<Pixel>();
  auto isTarget = [&](int x, int y) { return y != 7 && input.at<Pixel>(x, y).alpha != 0; };
  // In the scratch image a target pixel holds its target's colour.
  auto targetColour = [&](int x, int) { return atDepth<Pixel>(x < input.width() / 2 ? kRed : kBlue); };
  const Image blurred = blurredMembers<Pixel>(input, isTarget, targetColour, 12, PF_Quality_LO);
  for (bool legacy : {false, true}) {
    if (legacy && std::is_same_v<Pixel, PF_PixelFloat>) continue;
    SCOPED_TRACE(legacy);
    auto effect = openEffect("Gradation");
    effect->setColor(colourOf(3), kRed);
    effect->setColor(colourOf(9), kBlue);
    effect->setColor(colourOf(10), kRed);  // a repeated target changes nothing
    const Image out = render(*effect, input, legacy);
    expectColoursFrom<Pixel>(out, input, blurred, isTarget);
    EXPECT_FALSE(sameRgb(out.at<Pixel>(11, 2), input.at<Pixel>(11, 2)));  // the border did soften
  }
}

TEST(Gradation, BlursTargetsIntoEachOtherAndNothingElse) {
  checkChannelBlur<PF_Pixel8>();
  checkChannelBlur<PF_Pixel16>();
  checkChannelBlur<PF_PixelFloat>();
}

// Two red-and-blue areas touching only at a corner, and a third far off:
// three regions, three blurs, each of its own pixels alone.
TEST(Gradation, SegmentationBlursEachFourConnectedAreaAlone) {
  auto area = [](int x, int y) {
    if (x < 8 && y < 6) return 1;
    if (x >= 8 && x < 16 && y >= 6 && y < 12) return 2;
    if (x >= 20 && y < 4) return 3;
    return 0;
  };
  const Image input = makeImage<PF_Pixel8>(26, 12, [&](int x, int y) {
    if (!area(x, y)) return kGreen;
    return (x + 2 * y) % 5 < 2 ? kRed : kBlue;
  });
  auto effect = openEffect("Gradation");
  effect->setColor(colourOf(0), kRed);
  effect->setColor(colourOf(1), kBlue);
  effect->setCheckbox(segmentationOf(0), true);
  effect->setSlider(rangeOf(1), 0);
  const Image out = render(*effect, input);
  EXPECT_EQ(blurRadii(*effect), (std::vector<double>{12, 12, 12}));

  Image want = input;
  for (int a = 1; a <= 3; ++a) {
    auto member = [&](int x, int y) { return area(x, y) == a; };
    const Image blurred = blurredMembers<PF_Pixel8>(
        input, member, [&](int x, int y) { return input.at<PF_Pixel8>(x, y); }, 12, PF_Quality_LO);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 26; ++x)
        if (member(x, y)) want.at<PF_Pixel8>(x, y) = blurred.at<PF_Pixel8>(x, y), want.at<PF_Pixel8>(x, y).alpha = 255;
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 26; ++x) EXPECT_EQ(out.at<PF_Pixel8>(x, y), want.at<PF_Pixel8>(x, y)) << x << "," << y;
}

// The 4-connected areas of `member`, numbered from 1 in no particular order;
// 0 outside them.
std::vector<int> areasOf(int width, int height, const std::function<bool(int, int)>& member, int& count) {
  std::vector<int> label(static_cast<std::size_t>(width) * height, 0);
  count = 0;
  std::vector<std::pair<int, int>> stack;
  for (int y0 = 0; y0 < height; ++y0)
    for (int x0 = 0; x0 < width; ++x0) {
      if (!member(x0, y0) || label[y0 * width + x0]) continue;
      label[y0 * width + x0] = ++count;
      stack.push_back({x0, y0});
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        for (auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
          if (nx >= 0 && ny >= 0 && nx < width && ny < height && member(nx, ny) && !label[ny * width + nx])
            label[ny * width + nx] = count, stack.push_back({nx, ny});
      }
    }
  return label;
}

// Segmentation by its definition: every area blurred alone, in a transparent
// image of the whole frame, and its blurred colours written back into it.
template <class Pixel>
Image eachAreaAlone(const Image& input, const std::function<bool(int, int)>& member, double radius,
                    PF_Quality quality, int& count) {
  const int w = input.width(), h = input.height();
  const std::vector<int> label = areasOf(w, h, member, count);
  Image want = input;
  for (int a = 1; a <= count; ++a) {
    auto inArea = [&](int x, int y) { return label[y * w + x] == a; };
    const Image blurred = blurredMembers<Pixel>(
        input, inArea, [&](int x, int y) { return input.at<Pixel>(x, y); }, radius, quality);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (inArea(x, y)) {
          const Pixel& b = blurred.at<Pixel>(x, y);
          Pixel& p = want.at<Pixel>(x, y);
          p.red = b.red, p.green = b.green, p.blue = b.blue;
        }
  }
  return want;
}

// The same bits at every depth. Float too: every scratch image starts at a
// multiple of the host blur's block, as the area's blur area does in the
// whole image, so even float sums are made of the same additions.
template <class Pixel>
::testing::AssertionResult samePicture(const Image& out, const Image& want) {
  int wrong = 0;
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const Pixel& a = out.at<Pixel>(x, y);
      const Pixel& b = want.at<Pixel>(x, y);
      const bool same = std::memcmp(&a, &b, sizeof(Pixel)) == 0;
      if (!same && wrong++ < 5) result << "at " << x << "," << y << ": " << a << " for " << b << "\n";
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return result << wrong << " pixels differ";
}

constexpr PF_Pixel8 kTeal{255, 25, 161, 171};

unsigned scramble(int x, int y) {
  unsigned v = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
  v ^= v >> 13, v *= 0x5bd1e995u, v ^= v >> 15;
  return v;
}

// Red, blue and teal areas of every size and shape between green gutters that
// open here and there, so that areas wind around and inside each other's
// boxes and run into the border. Some target pixels are transparent (no
// area's) or half so (their area's).
template <class Pixel>
Image manyAreas(int width, int height) {
  return makeImage<Pixel>(width, height, [](int x, int y) {
    const bool wall = (x % 8 == 7 && scramble(x / 8, y / 3) % 6) || (y % 6 == 5 && scramble(x / 4, y / 6 + 99) % 6);
    if (wall) return atDepth<Pixel>(kGreen);
    const PF_Pixel8 colours[] = {kRed, kBlue, kTeal};
    PF_Pixel8 c = colours[scramble(x / 2, y / 3 + 7) % 3];
    const unsigned v = scramble(x, y + 31);
    if (v % 41 == 0) c.alpha = 0;
    else if (v % 13 == 0) c.alpha = 90;
    return atDepth<Pixel>(c);
  });
}

// A band of target colours along the whole border, so that one area's box is
// the whole image, around a green gutter and the areas of manyAreas.
template <class Pixel>
Image ringedAreas(int width, int height) {
  const Image inner = manyAreas<Pixel>(width, height);
  return makeImage<Pixel>(width, height, [&](int x, int y) {
    const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
    if (edge < 2) return atDepth<Pixel>((x + 2 * y) / 5 % 2 ? kRed : kBlue);
    if (edge == 2) return atDepth<Pixel>(kGreen);
    return inner.at<Pixel>(x, y);
  });
}

// Segmented output equals every area blurred alone in a full-size image,
// whatever the areas' sizes, shapes and places, for radii below and above the
// image's size, fractional radii and both qualities; also where areas away
// from the edges share their blurs.
template <class Pixel>
void checkAreasBlurredAlone() {
  struct Case {
    const char* picture;
    int width, height;
    double range;
    int quality;  // popup entry: 1 low, 2 high
    bool shares;  // whether areas surely share blurs
  };
  const Case cases[] = {{"many", 150, 90, 3.3, 2, true},   {"many", 150, 90, 10, 1, false},
                        {"many", 61, 47, 4.1, 1, false},   {"ringed", 53, 41, 10, 2, false},
                        {"ringed", 97, 64, 2.7, 1, true},  {"ringed", 53, 41, 100, 2, false},
                        {"many", 40, 30, 60, 1, false},    {"many", 230, 140, 1.4, 2, true},
                        {"ringed", 230, 140, 0.9, 1, true}, {"many", 230, 140, 2.5, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                 " range " + std::to_string(c.range) + " quality " + std::to_string(c.quality));
    const Image input = std::string(c.picture) == "many" ? manyAreas<Pixel>(c.width, c.height)
                                                         : ringedAreas<Pixel>(c.width, c.height);
    auto member = [&](int x, int y) {
      const Pixel& p = input.at<Pixel>(x, y);
      return p.alpha != 0 && !sameRgb(p, atDepth<Pixel>(kGreen));
    };
    const double radius = c.range * 1.2;
    int count = 0;
    const Image want = eachAreaAlone<Pixel>(input, member, radius, c.quality == 1 ? PF_Quality_LO : PF_Quality_HI,
                                            count);
    ASSERT_GT(count, std::string(c.picture) == "many" ? 8 : 2);
    for (bool legacy : {false, true}) {
      if (legacy && std::is_same_v<Pixel, PF_PixelFloat>) continue;
      SCOPED_TRACE(legacy ? "legacy" : "smart");
      auto effect = openEffect("Gradation");
      effect->setColor(colourOf(0), kRed);
      effect->setColor(colourOf(1), kBlue);
      effect->setColor(colourOf(2), kTeal);
      effect->setCheckbox(segmentationOf(0), true);
      effect->setSlider(rangeOf(0), c.range);
      effect->setPopup(qualityOf(0), c.quality);
      effect->setSlider(rangeOf(1), 0);
      const Image out = render(*effect, input, legacy);
      const std::size_t blurs = blurRadii(*effect).size();
      EXPECT_GE(blurs, 1u);
      if (c.shares) EXPECT_LT(blurs, std::size_t(count));
      else EXPECT_LE(blurs, std::size_t(count));
      EXPECT_TRUE(samePicture<Pixel>(out, want));
    }
  }
}

TEST(Gradation, SegmentationEqualsEveryAreaBlurredAloneInTheWholeImage) {
  checkAreasBlurredAlone<PF_Pixel8>();
  checkAreasBlurredAlone<PF_Pixel16>();
  checkAreasBlurredAlone<PF_PixelFloat>();
}

// Output alone cannot show how far an area's blur may reach: the host's boxes
// reach less than a Gaussian would. Each area's scratch image must hold its
// box with ceil(3 x radius) + 2 pixels on every side, and not the whole frame.
TEST(Gradation, AreaBlurKeepsAMarginForAnyReasonableBlur) {
  const int width = 300, height = 240;
  const Image input = makeImage<PF_Pixel8>(width, height, [](int x, int y) {
    if (x >= 140 && x < 150 && y >= 110 && y < 116) return x < 145 ? kRed : kBlue;
    return kGreen;
  });
  struct Case {
    double range;
    int quality, reach;
  };
  for (const Case& c : {Case{10, 1, 38}, Case{10, 2, 38}, Case{2.5, 1, 11}, Case{0.5, 2, 4}, Case{30, 2, 110}}) {
    SCOPED_TRACE(c.range);
    auto effect = openEffect("Gradation");
    effect->setColor(colourOf(0), kRed);
    effect->setColor(colourOf(1), kBlue);
    effect->setCheckbox(segmentationOf(0), true);
    effect->setSlider(rangeOf(0), c.range);
    effect->setPopup(qualityOf(0), c.quality);
    render(*effect, input);
    const auto worlds = callLog(*effect).of(Service::AegpNew);
    ASSERT_EQ(worlds.size(), 2u);  // the whole frame's for channel 1, the area's
    EXPECT_EQ(worlds[0].width, width);
    EXPECT_GE(worlds[1].width, 10 + 2 * c.reach);
    EXPECT_GE(worlds[1].height, 6 + 2 * c.reach);
    EXPECT_LT(worlds[1].width, width);
    EXPECT_LT(worlds[1].height, height);
  }
}

// Areas near one edge share a scratch image that keeps that edge: they stay
// where they are below the image's top, side by side, so the image holds the
// rows from the top to the lowest area's reach, and no more; along the row
// they lie a reach apart.
TEST(Gradation, AreasNearTheTopShareAScratchImageFromTheTop) {
  const int width = 300, height = 240;
  const Image input = makeImage<PF_Pixel8>(width, height, [](int x, int y) {
    const bool first = x >= 100 && x < 110 && y >= 1 && y < 5, second = x >= 200 && x < 215 && y >= 2 && y < 9;
    return first || second ? kRed : kGreen;
  });
  auto effect = openEffect("Gradation");
  effect->setColor(colourOf(0), kRed);
  effect->setCheckbox(segmentationOf(0), true);
  effect->setSlider(rangeOf(0), 10);  // reach 38
  render(*effect, input);
  const auto worlds = callLog(*effect).of(Service::AegpNew);
  ASSERT_EQ(worlds.size(), 2u);  // the whole frame's for channel 1, the two areas'
  EXPECT_EQ(worlds[1].height, 9 + 38);
  // A reach before, between and after the two: the margins between them are
  // shared, not kept twice.
  EXPECT_GE(worlds[1].width, 10 + 15 + 3 * 38);
  EXPECT_LT(worlds[1].width, 10 + 15 + 4 * 38);
  EXPECT_EQ(blurRadii(*effect).size(), 2u);  // the frame's and the areas'
}

// Areas that share a scratch image get, at every pixel, the bits of a blur
// of each one alone in the whole frame: their places lie close, with only
// margin between them, and colours of large and of tiny float values, in
// turn from area to area, make sums round wherever one area's values enter
// another's block sums.
TEST(GradationShelves, SharedPlacesKeepEachAreasBitsAlone) {
  using qz::gradation::EdgeContact;
  const int width = 640, height = 520;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> thin(1, 3), long_(6, 22), shift(0, 6);
  std::uniform_real_distribution<float> mantissa(0.5f, 1.0f);
  auto colour = [&](float redScale, float greenScale) {
    return PF_PixelFloat{1.0f, mantissa(rng) * redScale, mantissa(rng) * greenScale, mantissa(rng)};
  };
  struct Case {
    double radius;
    PF_Quality quality;
  };
  for (const Case& c : {Case{1.8, PF_Quality_HI}, Case{2.6, PF_Quality_HI}, Case{7.3, PF_Quality_HI}, Case{16, PF_Quality_HI},
                        Case{5.5, PF_Quality_LO}, Case{13, PF_Quality_LO}}) {
    SCOPED_TRACE(std::to_string(c.radius) + (c.quality == PF_Quality_HI ? " high" : " low"));
    const int limit = std::max(width, height), reach = qz::gradation::blurReach(c.radius, limit);
    const qz::gradation::BlurSteps steps = qz::gradation::blurSteps<PF_PixelFloat>(c.radius, c.quality, limit);
    qz::gradation::AreaGroup group(EdgeContact::None, EdgeContact::None, width, height, steps, reach);
    // Thin lines, upright in every other row of cells and lying in the others,
    // each somewhere in its cell of a grid away from the edges, each pixel of
    // its own colour.
    Image colours(width, height, PixelDepth::F32);
    std::vector<qz::gradation::PixelBox> boxes;
    const int cell = 30;
    for (int top = reach; top + cell + reach <= height; top += cell)
      for (int left = reach; left + cell + reach <= width; left += cell) {
        const bool upright = (top / cell) % 2 == 0;
        const int w = upright ? thin(rng) : long_(rng), h = upright ? long_(rng) : thin(rng);
        const int x = left + shift(rng), y = top + shift(rng);
        const qz::gradation::PixelBox own{x, y, x + w, y + h};
        std::vector<qz::gradation::Regions::Run> runs;
        const bool odd = boxes.size() % 2;
        const float red = odd ? 7e-13f : 1.0f, green = odd ? 1.0f : 2e-9f;
        for (int y = own.top; y < own.bottom; ++y) {
          runs.push_back({y, own.left, own.right});
          for (int x = own.left; x < own.right; ++x) colours.at<PF_PixelFloat>(x, y) = colour(red, green);
        }
        if (!group.add(qz::gradation::blurArea(own, reach, steps, width, height), own, runs)) break;
        boxes.push_back(own);
      }
    const qz::gradation::AreaGroup::Layout layout = group.layout();
    ASSERT_GT(layout.placed.size(), 20u);
    // Any reasonable blur: every two areas at least the reach apart.
    auto placedOwn = [&](std::size_t i) {
      const qz::gradation::AreaGroup::Placed& p = layout.placed[i];
      const int dx = p.x - p.area.left, dy = p.y - p.area.top;
      return qz::gradation::PixelBox{boxes[i].left + dx, boxes[i].top + dy, boxes[i].right + dx, boxes[i].bottom + dy};
    };
    for (std::size_t i = 0; i < layout.placed.size(); ++i)
      for (std::size_t j = i + 1; j < layout.placed.size(); ++j) {
        const qz::gradation::PixelBox a = placedOwn(i), b = placedOwn(j);
        const bool apart = a.right + reach <= b.left || b.right + reach <= a.left || a.bottom + reach <= b.top ||
                           b.bottom + reach <= a.top;
        ASSERT_TRUE(apart) << "areas " << i << " and " << j;
      }
    Image shared(layout.width, layout.height, PixelDepth::F32);
    for (const qz::gradation::AreaGroup::Placed& p : layout.placed)
      for (const qz::gradation::Regions::Run& r : p.runs)
        for (int x = r.left; x < r.right; ++x)
          shared.at<PF_PixelFloat>(x - p.area.left + p.x, r.y - p.area.top + p.y) = colours.at<PF_PixelFloat>(x, r.y);
    qz::host::fastBlur(shared.pixels(), c.radius, c.quality, 0);
    int wrong = 0;
    for (std::size_t i = 0; i < layout.placed.size(); ++i) {
      const qz::gradation::AreaGroup::Placed& p = layout.placed[i];
      const qz::gradation::PixelBox& own = boxes[i];
      const Image alone = blurredMembers<PF_PixelFloat>(
          colours, [&](int x, int y) { return x >= own.left && x < own.right && y >= own.top && y < own.bottom; },
          [&](int x, int y) { return colours.at<PF_PixelFloat>(x, y); }, c.radius, c.quality);
      for (const qz::gradation::Regions::Run& r : p.runs)
        for (int x = r.left; x < r.right; ++x) {
          const PF_PixelFloat& a = shared.at<PF_PixelFloat>(x - p.area.left + p.x, r.y - p.area.top + p.y);
          const PF_PixelFloat& b = alone.at<PF_PixelFloat>(x, r.y);
          if (std::memcmp(&a, &b, sizeof a) != 0 && wrong++ < 3)
            ADD_FAILURE() << "area " << i << " at " << x << "," << r.y << ": " << a << " for " << b;
        }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Blocks part the areas only where the blur's sums can round: whole 8- and
// 16-bit values under a whole radius sum exactly while the sums stay within
// 2^53, and there areas may lie anywhere a reach apart.
TEST(GradationShelves, BlocksOnlyWhereSumsCanRound) {
  struct Case {
    double radius;
    PF_Quality quality;
    int block8, block16, blockFloat;
  };
  for (const Case& c : {Case{12, PF_Quality_LO, 1, 1, 27}, Case{12.5, PF_Quality_LO, 27, 27, 27},
                        Case{12, PF_Quality_HI, 15, 15, 15}, Case{1447, PF_Quality_LO, 1, 1, 2897},
                        Case{1448, PF_Quality_LO, 1, 2899, 2899}}) {
    SCOPED_TRACE(std::to_string(c.radius) + (c.quality == PF_Quality_HI ? " high" : " low"));
    const int limit = 4000;
    EXPECT_EQ(qz::gradation::blurSteps<PF_Pixel8>(c.radius, c.quality, limit).block, c.block8);
    EXPECT_EQ(qz::gradation::blurSteps<PF_Pixel16>(c.radius, c.quality, limit).block, c.block16);
    EXPECT_EQ(qz::gradation::blurSteps<PF_PixelFloat>(c.radius, c.quality, limit).block, c.blockFloat);
  }
  EXPECT_EQ(qz::gradation::blurSteps<PF_Pixel8>(12, PF_Quality_LO, 4000).keepOut(100), 100);
}

struct TakenArea {
  std::size_t pixels;
  qz::gradation::PixelBox box;
};

std::vector<TakenArea> takeAreas(const std::vector<std::string>& rows) {
  const int w = int(rows[0].size()), h = int(rows.size());
  qz::gradation::Regions regions(w, h, [&](int y, std::uint8_t* member) {
    for (int x = 0; x < w; ++x) member[x] = rows[std::size_t(y)][std::size_t(x)] == '#';
  });
  std::vector<TakenArea> areas;
  while (regions.next()) {
    std::set<std::pair<int, int>> seen;
    for (const auto& run : regions.runs())
      for (int x = run.left; x < run.right; ++x) {
        EXPECT_EQ(rows[std::size_t(run.y)][std::size_t(x)], '#') << x << "," << run.y;
        EXPECT_TRUE(seen.insert({x, run.y}).second) << "taken twice: " << x << "," << run.y;
      }
    EXPECT_EQ(seen.size(), regions.pixelCount());
    areas.push_back({regions.pixelCount(), regions.box()});
  }
  return areas;
}

// Areas come in the raster order of their first pixel, each pixel once; pixels
// touching only at a corner are apart; areas run into every border.
TEST(GradationRegions, TakesEachAreaOnceInTheOrderOfItsFirstPixel) {
  const std::vector<TakenArea> areas = takeAreas({
      "#..##.#",
      "#.#..##",
      "###.#..",
      "...#..#",
      "##.####",
  });
  struct Want {
    std::size_t pixels;
    int left, top, right, bottom;
  };
  const Want want[] = {{6, 0, 0, 3, 3}, {2, 3, 0, 5, 1}, {3, 5, 0, 7, 2},
                       {1, 4, 2, 5, 3}, {6, 3, 3, 7, 5}, {2, 0, 4, 2, 5}};
  ASSERT_EQ(areas.size(), std::size(want));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(areas[i].pixels, want[i].pixels);
    EXPECT_EQ(areas[i].box.left, want[i].left);
    EXPECT_EQ(areas[i].box.top, want[i].top);
    EXPECT_EQ(areas[i].box.right, want[i].right);
    EXPECT_EQ(areas[i].box.bottom, want[i].bottom);
  }
}

// One area over the whole image, and a comb whose pixels are reached from
// many sides: every pixel is queued once, so the queue is the area.
TEST(GradationRegions, QueueHoldsEachPixelOnce) {
  for (const auto& rows : {std::vector<std::string>(40, std::string(64, '#')),
                           std::vector<std::string>{"#.#.#.#.#", "#########", "#.#.#.#.#", "#########"}}) {
    const std::vector<TakenArea> areas = takeAreas(rows);
    std::size_t members = 0;
    for (const auto& r : rows) members += std::size_t(std::count(r.begin(), r.end(), '#'));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].pixels, members);
    EXPECT_EQ(areas[0].box.width(), int(rows[0].size()));
    EXPECT_EQ(areas[0].box.height(), int(rows.size()));
  }
}

TEST(GradationRegions, EmptyAndTinyMasks) {
  EXPECT_TRUE(takeAreas({""}).empty());
  EXPECT_TRUE(takeAreas({"..", ".."}).empty());
  EXPECT_EQ(takeAreas({"#"}).size(), 1u);
  EXPECT_EQ(takeAreas({"#.#"}).size(), 2u);
  EXPECT_EQ(takeAreas({"#", ".", "#"}).size(), 2u);
}

TEST(Gradation, TargetFollowsOnlyItsOwnChannelsSettings) {
  const Image input = twoColourPicture<PF_Pixel16>();
  auto effect = openEffect("Gradation");
  for (int t : {0, 1}) effect->setPopup(channelOf(t), 4);  // ch3
  effect->setColor(colourOf(0), kRed);
  effect->setColor(colourOf(1), kBlue);
  effect->setPopup(qualityOf(3), 2);
  effect->setSlider(rangeOf(3), 5);
  effect->setPopup(qualityOf(0), 2);  // channel 0's settings must not reach the targets
  effect->setSlider(rangeOf(0), 30);
  effect->setCheckbox(segmentationOf(0), true);
  const Image out = render(*effect, input);

  const auto blurs = callLog(*effect).of(Service::AegpFastBlur);
  // Channel 0, segmented, finds no area of its white targets; channel 1 blurs
  // without targets; then channel 3.
  ASSERT_EQ(blurs.size(), 2u);
  EXPECT_EQ(blurs[0].radius, 12.0);
  EXPECT_EQ(blurs[1].radius, 6.0);
  EXPECT_EQ(blurs[1].quality, PF_Quality_HI);

  auto isTarget = [&](int x, int y) {
    const PF_Pixel16& p = input.at<PF_Pixel16>(x, y);
    return p.alpha != 0 && p.green != atDepth<PF_Pixel16>(kGreen).green;
  };
  const Image blurred = blurredMembers<PF_Pixel16>(
      input, isTarget, [&](int x, int y) { return input.at<PF_Pixel16>(x, y); }, 6, PF_Quality_HI);
  expectColoursFrom<PF_Pixel16>(out, input, blurred, isTarget);
}

TEST(Gradation, BlurModeFollowsTheHostVersion) {
  struct Case {
    A_short major, minor;
    PF_ModeFlags mode;
  };
  const Case cases[] = {{12, 10, PF_MF_Alpha_STRAIGHT}, {12, 11, PF_MF_Alpha_STRAIGHT}, {12, 9, PF_MF_Alpha_PREMUL},
                        {12, 12, PF_MF_Alpha_PREMUL},   {13, 10, PF_MF_Alpha_PREMUL},   {13, 28, PF_MF_Alpha_PREMUL}};
  const Image input = twoColourPicture<PF_Pixel8>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    auto effect = openEffect("Gradation");
    effect->setVersion(c.major, c.minor);
    effect->setCheckbox(segmentationOf(1), true);
    effect->setColor(colourOf(1), kRed);
    effect->setPopup(channelOf(1), 2);
    render(*effect, input);
    const auto blurs = callLog(*effect).of(Service::AegpFastBlur);
    ASSERT_EQ(blurs.size(), 3u);  // channel 0, then the red areas above and below the green stripe
    for (const auto& call : blurs) EXPECT_EQ(call.mode, c.mode);
  }
}

TEST(Gradation, ScratchAndBlurFailuresAreReportedAndReleased) {
  const Image input = twoColourPicture<PF_Pixel8>();
  struct Case {
    Service failing;
    int use;
    bool outOfMemory;  // else the host's own error
  };
  const Case cases[] = {{Service::AegpNew, 1, true},
                        {Service::AegpFillOut, 1, true},
                        {Service::RegisterWithAEGP, 1, true},
                        {Service::AegpFastBlur, 2, false}};  // the second area's blur
  for (const Case& c : cases) {
    SCOPED_TRACE(qz::host::serviceName(c.failing));
    auto effect = openEffect("Gradation");
    effect->setColor(colourOf(0), kRed);
    effect->setColor(colourOf(1), kBlue);
    effect->setCheckbox(segmentationOf(0), true);
    faultPlan(*effect).failOn(c.failing, c.use);
    Image out(input.width(), input.height(), input.depth());
    const PF_Err err = effect->smartRender(input, out);
    if (c.outOfMemory) {
      EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
    } else {
      EXPECT_NE(err, PF_Err_NONE);
    }
    EXPECT_TRUE(noLeaks(*effect));
  }
}

TEST(Gradation, TinyImagesRender) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Image input = makeImage<PF_PixelFloat>(w, h, [](int x, int y) {
      return atDepth<PF_PixelFloat>((x + y) % 2 ? kRed : kBlue);
    });
    auto effect = openEffect("Gradation");
    effect->setColor(colourOf(0), kRed);
    effect->setColor(colourOf(1), kBlue);
    effect->setCheckbox(segmentationOf(0), true);
    effect->setPopup(channelOf(1), 2);
    const Image out = render(*effect, input);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(out.at<PF_PixelFloat>(x, y).alpha, 1.0f);
  }
}

// Runs of equal pixels as a pixel-by-pixel scan finds them: runs of every
// length around the block of eight, at both row ends, on narrow rows, and
// pixels that differ in a single bit (alpha, or a float's sign of zero).
template <class Pixel>
void runsEndWhereAScanEndsThem() {
  std::mt19937 rng(3);
  Pixel a{}, b{}, c{};
  b.alpha = 1;
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) c.red = -0.0f;
  else c.red = 1;
  const Pixel kinds[3] = {a, b, c};
  std::uniform_int_distribution<int> kind(0, 2), run(1, 19);
  for (int width : {1, 2, 3, 8, 9, 16, 17, 64}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<Pixel> row;
      while (int(row.size()) < width) row.insert(row.end(), std::size_t(run(rng)), kinds[kind(rng)]);
      row.resize(std::size_t(width));
      for (int x = 0; x < width; ++x) {
        int want = x + 1;
        while (want < width && std::memcmp(&row[std::size_t(want)], &row[std::size_t(x)], sizeof(Pixel)) == 0) ++want;
        ASSERT_EQ(qz::sameRunEnd(row.data(), x, width), want) << "width " << width << " at " << x;
      }
    }
  }
}

TEST(PixelRuns, RunsEndWhereAScanEndsThem) {
  runsEndWhereAScanEndsThem<PF_Pixel8>();
  runsEndWhereAScanEndsThem<PF_Pixel16>();
  runsEndWhereAScanEndsThem<PF_PixelFloat>();
}

// Clearing alphas a vector at a time leaves every other bit as a pixel by
// pixel store does, on random bytes, from any start and for any count.
template <class Pixel>
void clearedAlphasMatchAStorePerPixel() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 67}) {
    for (std::size_t start : {0, 1, 3}) {
      std::vector<Pixel> row(start + n + 2);
      auto* bytes = reinterpret_cast<unsigned char*>(row.data());
      for (std::size_t i = 0; i < row.size() * sizeof(Pixel); ++i) bytes[i] = static_cast<unsigned char>(byte(rng));
      std::vector<Pixel> want = row;
      for (std::size_t i = start; i < start + n; ++i) want[i].alpha = 0;
      qz::gradation::clearAlpha(row.data() + start, n);
      ASSERT_EQ(std::memcmp(row.data(), want.data(), row.size() * sizeof(Pixel)), 0) << "n " << n << " from " << start;
    }
  }
}

TEST(GradationClearAlpha, MatchesAStorePerPixel) {
  clearedAlphasMatchAStorePerPixel<PF_Pixel8>();
  clearedAlphasMatchAStorePerPixel<PF_Pixel16>();
  clearedAlphasMatchAStorePerPixel<PF_PixelFloat>();
}

}  // namespace
