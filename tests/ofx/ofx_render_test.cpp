// Every effect at every depth through the bundle, in the layouts hosts give
// images in, against qzfx's render of the same picture and settings: the same
// samples, bit for bit, at 8 bits, 16 bits and float.
#include <cstring>

#include "tests/ofx/ofx_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz;
using namespace qz::ofxtest;

constexpr int kWidth = 30, kHeight = 22;

// Where the input lies and how the images are stored.
struct Layout {
  const char* name;
  OfxPointI origin;      // the input's bottom-left pixel
  bool topDown;          // rows stored top-down: negative row step
  bool premultiplied;    // input and output hold premultiplied colour
  int outputMargin;      // the output's bounds reach this far beyond the input on every side
  OfxRectI windowInset;  // the render window: the output's bounds less these on the left, bottom, right, top
};
const Layout kLayouts[] = {
    {"BottomUpAtOrigin", {0, 0}, false, false, 0, {0, 0, 0, 0}},
    {"TopDownOffOrigin", {-9, 5}, true, false, 2, {0, 0, 0, 0}},
    {"Premultiplied", {13, -7}, false, true, 0, {0, 0, 0, 0}},
    {"PremultipliedTopDown", {-4, -6}, true, true, 1, {0, 0, 0, 0}},
    {"SmallWindow", {3, 4}, true, false, 0, {5, 3, 7, 4}},
};

using Case = std::tuple<const char*, TestDepth, Layout>;

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  const auto& [effect, depth, layout] = info.param;
  return std::string(effect) + "_" + (depth.file == cli::FileDepth::U8 ? "Byte" : depth.file == cli::FileDepth::U16 ? "Short" : "Float") +
         "_" + layout.name;
}

class SameAsQzfx : public ::testing::TestWithParam<Case> {};

// The output's samples in the window equal qzfx's where the input lies and
// are transparent black elsewhere; nothing outside the window changed.
TEST_P(SameAsQzfx, InEveryLayout) {
  const auto& [effect, depth, layout] = GetParam();
  const cli::Picture picture = testPicture(kWidth, kHeight, depth.file);
  cli::Picture stored = picture;
  if (layout.premultiplied) cli::premultiply(stored);
  const Settings settings = settingsFor(effect);
  const cli::Picture expected = qzfxRender(effect, stored, settings, layout.premultiplied);

  const OfxRectI area{layout.origin.x, layout.origin.y, layout.origin.x + kWidth, layout.origin.y + kHeight};
  TestImage source(area.x1, area.y1, area.x2, area.y2, depth.ofx, layout.topDown);
  const int m = layout.outputMargin;
  TestImage output(area.x1 - m, area.y1 - m, area.x2 + m, area.y2 + m, depth.ofx, !layout.topDown);
  if (layout.premultiplied) source.premultiplication = output.premultiplication = "OfxImageAlphaPremultiplied";
  putPicture(stored, source, area);
  const std::vector<unsigned char> untouched = output.storage;

  auto host = preparedHost(effect);
  OfxStatus status;
  auto instance = host->createInstance(kFilter, status);
  ASSERT_EQ(status, kOfxStatOK);
  applySettings(*instance, effect, settings);
  instance->setSource(&source);
  instance->setOutput(&output);
  const OfxRectI& b = output.bounds;
  const OfxRectI& in = layout.windowInset;
  const OfxRectI window{b.x1 + in.x1, b.y1 + in.y1, b.x2 - in.x2, b.y2 - in.y2};
  ASSERT_EQ(instance->render(window), kOfxStatOK) << (host->messages().empty() ? "" : host->messages().back().text);
  EXPECT_EQ(host->imagesHeld(), 0);

  const std::size_t px = static_cast<std::size_t>(output.bytesPerSample()) * 4;
  int wrong = 0, outside = 0;
  for (int y = b.y1; y < b.y2; ++y)
    for (int x = b.x1; x < b.x2; ++x) {
      const unsigned char* o = output.pixel(x, y);
      const bool inWindow = x >= window.x1 && x < window.x2 && y >= window.y1 && y < window.y2;
      const bool inInput = x >= area.x1 && x < area.x2 && y >= area.y1 && y < area.y2;
      const std::size_t at = static_cast<std::size_t>(o - output.storage.data());
      if (!inWindow) {
        outside += std::memcmp(o, untouched.data() + at, px) != 0;
      } else if (!inInput) {
        static const unsigned char zero[16] = {};
        wrong += std::memcmp(o, zero, px) != 0;
      } else {
        const std::size_t i = (static_cast<std::size_t>(area.y2 - 1 - y) * kWidth + (x - area.x1)) * 4;
        const void* want = depth.file == cli::FileDepth::U8    ? static_cast<const void*>(&expected.u8[i])
                           : depth.file == cli::FileDepth::U16 ? static_cast<const void*>(&expected.u16[i])
                                                               : static_cast<const void*>(&expected.f32[i]);
        if (std::memcmp(o, want, px) != 0 && wrong++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  EXPECT_EQ(wrong, 0) << "pixels unlike qzfx's";
  EXPECT_EQ(outside, 0) << "pixels written outside the window";
  // Row padding is never written.
  for (int y = b.y1; y < b.y2; ++y) {
    const unsigned char* end = output.pixel(b.x2, y);
    const std::size_t at = static_cast<std::size_t>(end - output.storage.data());
    EXPECT_EQ(std::memcmp(end, untouched.data() + at, 12), 0) << "padding of row " << y;
  }
  EXPECT_TRUE(host->refusals().empty()) << describeRefusals(*host);
}

INSTANTIATE_TEST_SUITE_P(Effects, SameAsQzfx,
                         ::testing::Combine(::testing::ValuesIn(test::kEffects), ::testing::ValuesIn(kDepths),
                                            ::testing::ValuesIn(kLayouts)),
                         caseName);

// At another render scale (a half-size preview) the sizes in pixels follow the
// scale and nothing else does: the bundle at scale 0.5 renders what qzfx
// renders with every size of the table halved.
class RenderScale : public ::testing::TestWithParam<const char*> {};

TEST_P(RenderScale, HalvesThePixelSizes) {
  const std::string effect = GetParam();
  const auto& kind = kindOf(effect);
  // BandingReducer smooths the artwork's gradient band, which needs room to show.
  const int w = effect == "BandingReducer" ? 96 : 32, h = effect == "BandingReducer" ? 64 : 24;
  const cli::Picture picture = testPicture(w, h, cli::FileDepth::U8);
  // Sizes whose halves still change the picture.
  Settings settings = settingsFor(effect);
  if (effect == "ExpandRegion") settings.push_back("2=6");
  if (effect == "BandingReducer") settings.insert(settings.end(), {"2=4", "3=10"});

  auto host = preparedHost(effect);
  OfxStatus status;
  auto instance = host->createInstance(kFilter, status);
  ASSERT_EQ(status, kOfxStatOK);
  applySettings(*instance, effect, settings);
  // What qzfx is given: each setting, then every pixel size (set or default) halved.
  std::vector<std::pair<int, double>> halved;
  for (std::size_t i = 0; i < kind.table.size(); ++i) {
    const ParamEntry& e = kind.table[i];
    if (e.pixels == PixelSize::None) continue;
    const double v = paramOfEntry(*instance, kind, static_cast<int>(i) + 1).value[0];
    halved.emplace_back(static_cast<int>(i) + 1, v * 0.5);
  }
  const cli::Picture expected = qzfxRender(effect, picture, settings, false, halved);
  // Where sizes are marked, halving them must show, or this would prove nothing.
  if (!halved.empty()) {
    EXPECT_FALSE(expected.u8 == qzfxRender(effect, picture, settings, false).u8) << "the sizes make no difference here";
  }

  TestImage source(0, 0, w, h, "OfxBitDepthByte", false), output(0, 0, w, h, "OfxBitDepthByte", false);
  putPicture(picture, source, {0, 0, w, h});
  instance->setSource(&source);
  instance->setOutput(&output);
  ASSERT_EQ(instance->render({0, 0, w, h}, 0.5), kOfxStatOK);
  const cli::Picture got = takePicture(output, {0, 0, w, h}, cli::FileDepth::U8);
  EXPECT_TRUE(got.u8 == expected.u8) << "unlike qzfx with the sizes halved";
}

INSTANTIATE_TEST_SUITE_P(Effects, RenderScale, ::testing::ValuesIn(test::kEffects));

// The effects with sizes in pixels, and which: what the README lists.
TEST(RenderScale, TheTablesMarkTheSizesInPixels) {
  std::map<std::string, std::vector<int>> marked;
  for (const char* effect : test::kEffects) {
    const auto& table = kindOf(effect).table;
    for (std::size_t i = 0; i < table.size(); ++i)
      if (table[i].pixels != PixelSize::None) marked[effect].push_back(static_cast<int>(i) + 1);
  }
  const std::map<std::string, std::vector<int>> expected = {
      {"BandingReducer", {2, 3}}, {"Blur", {1}},       {"CustomMask", {2}},
      {"Diffusion", {36, 37}},    {"ExpandRegion", {2}}, {"Gradation", {67, 72, 77, 82, 87, 92, 97, 102}},
      {"NoiseCut", {1, 3}},       {"PseudoShading", {8, 9, 15, 16}}, {"Scroll", {1, 2}}};
  EXPECT_EQ(marked, expected);
  EXPECT_EQ(kindOf("Scroll").table[0].pixels, PixelSize::X);
  EXPECT_EQ(kindOf("Scroll").table[1].pixels, PixelSize::Y);
}

}  // namespace
