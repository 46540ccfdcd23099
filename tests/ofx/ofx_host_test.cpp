// A plug-in's life in a host, and what it does when the host or its images
// are not what it needs: refused at load, a status code and a message at
// render, never a crash or a write outside the window.
#include <cstring>

#include "tests/ofx/ofx_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz;
using namespace qz::ofxtest;

constexpr int kW = 16, kH = 12;

struct Rendering {
  std::unique_ptr<TestHost> host;
  std::unique_ptr<TestInstance> instance;
  TestImage source{0, 0, kW, kH, "OfxBitDepthByte", false};
  TestImage output{0, 0, kW, kH, "OfxBitDepthByte", false};

  explicit Rendering(const std::string& effect, HostOptions options = {}) : host(preparedHost(effect, options)) {
    OfxStatus status;
    instance = host->createInstance(kFilter, status);
    if (status != kOfxStatOK || !instance) throw std::runtime_error("no instance");
    putPicture(testPicture(kW, kH, cli::FileDepth::U8), source, {0, 0, kW, kH});
    instance->setSource(&source);
    instance->setOutput(&output);
  }
  std::string lastMessage() const {
    const auto m = host->persistentMessages(instance->effect());
    return m.empty() ? "" : m.back().text;
  }
};

TEST(HostLife, EveryActionInOrderLeavesNothingBehind) {
  const int n = pluginIndex("Keying");
  ASSERT_GE(n, 0);
  TestHost host(bundle(), n);
  ASSERT_EQ(host.load(), kOfxStatOK);
  ASSERT_EQ(host.describe(), kOfxStatOK);
  ASSERT_EQ(host.describeInContext(kFilter), kOfxStatOK);
  OfxStatus status;
  auto a = host.createInstance(kFilter, status);
  ASSERT_EQ(status, kOfxStatOK);
  auto b = host.createInstance(kFilter, status);
  ASSERT_EQ(status, kOfxStatOK);
  EXPECT_NE(a->effect().props.find("OfxPropInstanceData")->pointers[0], nullptr);
  PropertySet prefs("clip preferences");
  TestImage source(0, 0, kW, kH, "OfxBitDepthByte", false), output(0, 0, kW, kH, "OfxBitDepthByte", false);
  a->setSource(&source);
  a->setOutput(&output);
  EXPECT_EQ(a->clipPreferences(prefs), kOfxStatReplyDefault);
  EXPECT_EQ(a->render({0, 0, kW, kH}), kOfxStatOK);
  EXPECT_EQ(a->destroy(), kOfxStatOK);
  EXPECT_EQ(b->destroy(), kOfxStatOK);
  EXPECT_EQ(host.unload(), kOfxStatOK);
  EXPECT_EQ(host.imagesHeld(), 0);
  EXPECT_TRUE(host.refusals().empty()) << describeRefusals(host);
  // Loaded again after unload, as hosts may do.
  EXPECT_TRUE(host.prepare());
  EXPECT_EQ(host.unload(), kOfxStatOK);
}

// Whatever window is asked for, the whole input is needed, in canonical
// coordinates (pixels divided by the render scale).
TEST(HostLife, RegionOfInterestIsTheWholeInput) {
  Rendering r("Blur");
  TestImage big(-20, 10, 44, 58, "OfxBitDepthByte", false);
  r.instance->setSource(&big);
  for (const double scale : {1.0, 0.5}) {
    PropertySet out("regions of interest");
    ASSERT_EQ(r.instance->regionsOfInterest({0, 20, 8, 30}, scale, out), kOfxStatOK);
    EXPECT_EQ(out.doubles("OfxImageClipPropRoI_Source"),
              (std::vector<double>{-20 / scale, 10 / scale, 44 / scale, 58 / scale}))
        << scale;
  }
  EXPECT_TRUE(r.host->refusals().empty()) << describeRefusals(*r.host);
}

// A host without a suite the bundle needs is told at load (and describe),
// so that no render can find it missing.
TEST(HostLife, AMissingSuiteIsRefusedAtLoad) {
  struct Case {
    const char* missing;
    HostOptions options;
  };
  HostOptions noProperties, noEffects, noParams;
  noProperties.propertySuite = false, noEffects.imageEffectSuite = false, noParams.parameterSuite = false;
  for (const Case& c : {Case{"property", noProperties}, {"image effect", noEffects}, {"parameter", noParams}}) {
    TestHost host(bundle(), 0, c.options);
    EXPECT_EQ(host.load(), kOfxStatErrMissingHostFeature) << c.missing;
    EXPECT_EQ(host.describe(), kOfxStatErrMissingHostFeature) << c.missing;
  }
  // Messages are optional: without them the plug-in still loads and renders.
  HostOptions noMessages;
  noMessages.messageSuiteVersion = 0;
  Rendering r("Scroll", noMessages);
  EXPECT_EQ(r.instance->render({0, 0, kW, kH}), kOfxStatOK);
  r.source.components = "OfxImageComponentAlpha";
  r.instance->setSource(&r.source);
  EXPECT_EQ(r.instance->render({0, 0, kW, kH}), kOfxStatFailed);
}

// Alpha-only input is said when connected and refused at render; a good
// render afterwards clears the message.
TEST(HostLife, AlphaOnlyInputIsRefusedClearly) {
  Rendering r("Keying");
  r.source.components = "OfxImageComponentAlpha";
  r.instance->setSource(&r.source);
  PropertySet prefs("clip preferences");
  r.instance->clipPreferences(prefs);
  EXPECT_NE(r.lastMessage().find("alpha only"), std::string::npos) << r.lastMessage();
  const std::vector<unsigned char> before = r.output.storage;
  EXPECT_EQ(r.instance->render({0, 0, kW, kH}), kOfxStatFailed);
  EXPECT_NE(r.lastMessage().find("alpha only"), std::string::npos) << r.lastMessage();
  EXPECT_EQ(r.output.storage, before) << "an output written from a refused input";
  EXPECT_EQ(r.host->imagesHeld(), 0);
  r.source.components = "OfxImageComponentRGBA";
  r.instance->setSource(&r.source);
  EXPECT_EQ(r.instance->render({0, 0, kW, kH}), kOfxStatOK);
  EXPECT_EQ(r.lastMessage(), "");
}

// Images the bundle cannot render are failures with a message naming the
// fault; nothing is written and every image is released.
TEST(HostLife, ImagesThatCannotBeRenderedFailWithAMessage) {
  struct Case {
    const char* says;
    void (*spoil)(Rendering&);
  };
  const Case cases[] = {
      {"depth", [](Rendering& r) { r.source.depth = "OfxBitDepthHalf"; }},
      {"differ in depth",
       [](Rendering& r) {
         r.output.depth = "OfxBitDepthShort";
         r.output.rowBytes = kW * 8;
         r.output.storage.assign(static_cast<std::size_t>(kW * 8 * kH), 0xCD);
         r.output.data = r.output.storage.data();
       }},
      {"not RGBA", [](Rendering& r) { r.source.components = "OfxImageComponentRGB"; }},
      {"out of order", [](Rendering& r) { r.source.bounds = {5, 0, 2, kH}; }},
      {"shorter than", [](Rendering& r) { r.source.rowBytes = 8; }},
      {"no pixels", [](Rendering& r) { r.source.data = nullptr; }},
  };
  for (const Case& c : cases) {
    Rendering r("Blur");
    c.spoil(r);
    const std::vector<unsigned char> before = r.output.storage;
    EXPECT_EQ(r.instance->render({0, 0, kW, kH}), kOfxStatFailed) << c.says;
    EXPECT_NE(r.lastMessage().find(c.says), std::string::npos) << c.says << ": " << r.lastMessage();
    EXPECT_EQ(r.output.storage, before) << c.says;
    EXPECT_EQ(r.host->imagesHeld(), 0) << c.says;
  }
}

// No input image at that time is transparent black, as the standard says.
TEST(HostLife, NoInputImageRendersTransparentBlack) {
  Rendering r("Scroll");
  r.instance->setSource(nullptr);
  ASSERT_EQ(r.instance->render({2, 3, 9, 8}), kOfxStatOK);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 2 && x < 9 && y >= 3 && y < 8;
      const unsigned char* p = r.output.pixel(x, y);
      for (int c = 0; c < 4; ++c) ASSERT_EQ(p[c], inside ? 0 : 0xCD) << x << "," << y;
    }
}

// A window reaching beyond the output image is written only where the image is.
TEST(HostLife, AWindowBeyondTheOutputWritesOnlyItsPixels) {
  Rendering r("Scroll");
  ASSERT_EQ(r.instance->render({-50, -50, 100, 100}), kOfxStatOK);
  const cli::Picture expected = qzfxRender("Scroll", testPicture(kW, kH, cli::FileDepth::U8), {}, false);
  EXPECT_TRUE(takePicture(r.output, {0, 0, kW, kH}, cli::FileDepth::U8).u8 == expected.u8);
}

// An input whose bounds reach beyond its region of definition: the effect
// sees the region (a shift wraps around it, not around the bounds).
TEST(HostLife, TheLayerIsTheInputsRegionOfDefinition) {
  Rendering r("Scroll");
  TestImage padded(-3, -2, kW + 4, kH + 5, "OfxBitDepthByte", false);
  padded.rod = OfxRectI{0, 0, kW, kH};
  const cli::Picture picture = testPicture(kW, kH, cli::FileDepth::U8);
  putPicture(picture, padded, {0, 0, kW, kH});
  r.instance->setSource(&padded);
  const Settings shift = {"shiftX=5", "shiftY=2", "loop=on"};
  applySettings(*r.instance, "Scroll", shift);
  ASSERT_EQ(r.instance->render({0, 0, kW, kH}), kOfxStatOK);
  EXPECT_TRUE(takePicture(r.output, {0, 0, kW, kH}, cli::FileDepth::U8).u8 ==
              qzfxRender("Scroll", picture, shift, false).u8);
}

// The general context renders as the filter context does.
TEST(HostLife, TheGeneralContextRendersTheSame) {
  auto host = preparedHost("Keying");
  ASSERT_EQ(host->describeInContext(kGeneral), kOfxStatOK);
  OfxStatus status;
  auto instance = host->createInstance(kGeneral, status);
  ASSERT_EQ(status, kOfxStatOK);
  TestImage source(0, 0, kW, kH, "OfxBitDepthShort", true), output(0, 0, kW, kH, "OfxBitDepthShort", false);
  const cli::Picture picture = testPicture(kW, kH, cli::FileDepth::U16);
  putPicture(picture, source, {0, 0, kW, kH});
  applySettings(*instance, "Keying", settingsFor("Keying"));
  instance->setSource(&source);
  instance->setOutput(&output);
  ASSERT_EQ(instance->render({0, 0, kW, kH}), kOfxStatOK);
  EXPECT_TRUE(takePicture(output, {0, 0, kW, kH}, cli::FileDepth::U16).u16 ==
              qzfxRender("Keying", picture, settingsFor("Keying"), false).u16);
}

}  // namespace
