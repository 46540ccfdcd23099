// The smart and legacy render protocols, through a probe effect that writes the
// parameter record it received into its output.
#include <cstring>

#include "frame/colour.h"
#include "tests/probe/probe.h"
#include "tests/support/test_support.h"

namespace {

using qz::ProbeParams;
using qz::host::EffectInstance;
using qz::host::Image;
using qz::host::PixelDepth;
using qz::host::Service;

// The log is emptied after setUp, so the counts in the tests below cover only the calls made by
// the render.
std::unique_ptr<EffectInstance> probe() {
  auto e = std::make_unique<EffectInstance>(qz::test::testPlugin("QZ_Probe"));
  e->setUp();
  callLog(*e).clear();
  callLog(*e).setDetailed(true);
  return e;
}

// Images wide enough for the record to fit in one row.
Image input(PixelDepth d) { return qz::test::patternImage(40, 3, d); }

// Copies the bytes out instead of casting the row pointer, which avoids alignment and aliasing
// trouble. The row must hold at least sizeof(ProbeParams) bytes, and only row 0 is read.
ProbeParams recordIn(const Image& out) {
  ProbeParams p;
  std::memcpy(&p, out.rowData(0), sizeof p);
  return p;
}

// Fills every row with the byte 0x77, the pattern untouched() looks for. Both go by rowBytes(), so
// they cover the same span.
Image marked(PixelDepth d) {
  Image out(40, 3, d);
  for (int y = 0; y < out.height(); ++y) std::memset(out.rowData(y), 0x77, out.rowBytes());
  return out;
}

// One differing byte is enough to count as written. Output that happened to consist only of 0x77
// bytes would pass as untouched.
bool untouched(const Image& out) {
  for (int y = 0; y < out.height(); ++y)
    for (std::size_t i = 0; i < out.rowBytes(); ++i)
      if (out.rowData(y)[i] != 0x77) return false;
  return true;
}

TEST(SmartRender, ReadsEveryKindBackAndPicksTheDepthByFormat) {
  for (auto depth : {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32}) {
    auto e = probe();
    // Both slider values lie outside the slider range but inside the valid range: -4 is below -3
    // but not below -5, and 99.25 is above 50 but not above 100. They must arrive unclamped. They
    // also differ from the defaults 2 and 12.5, so a record filled from defaults would fail.
    e->setSlider(1, -4);
    e->setSlider(3, 99.25);
    e->setCheckbox(4, false);
    e->setPopup(5, 3);
    e->setPopup(6, 2);
    e->setColor(7, {255, 1, 128, 254});
    // Parameter 10 lands in element 1 of the s8, s16 and sf arrays, and element 0 has to stay
    // zero.
    e->setColor(10, {7, 255, 0, 3});
    Image out = marked(depth);
    ASSERT_EQ(e->smartRender(input(depth), out), PF_Err_NONE);
    const ProbeParams p = recordIn(out);
    EXPECT_EQ(p.depth, static_cast<int>(depth));
    EXPECT_EQ(p.count, -4);
    EXPECT_EQ(p.tolerance, 99.25);
    EXPECT_EQ(p.apply, 0);
    EXPECT_EQ(p.mode, 3);
    EXPECT_EQ(p.quality, 2.0);
    EXPECT_EQ(p.c8, (PF_Pixel8{255, 1, 128, 254}));
    // Each channel goes through the 8-to-16-bit rule on its own: alpha 255 to 32768, red 1 to 129,
    // green 128 to 16448, blue 254 to 32640.
    EXPECT_EQ(p.c16, (PF_Pixel16{32768, 129, 16448, 32640}));
    EXPECT_EQ(p.cf, (PF_PixelFloat{1.0f, 1 / 255.0f, 128 / 255.0f, 254 / 255.0f}));
    EXPECT_EQ(p.s8[1], (PF_Pixel8{7, 255, 0, 3}));
    EXPECT_EQ(p.s16[1], qz::convert8To16(PF_Pixel8{7, 255, 0, 3}));
    EXPECT_EQ(p.sf[1].red, 1.0f);
    EXPECT_EQ(p.s8[0], (PF_Pixel8{0, 0, 0, 0})) << "slot 0 is never declared";
    EXPECT_TRUE(qz::test::noLeaks(*e));
  }
}

TEST(SmartRender, ChecksOutOnlyTheParametersTheRecordNeedsInOrder) {
  auto e = probe();
  Image out = marked(PixelDepth::U8);
  ASSERT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_NONE);
  std::vector<int> indices;
  for (const auto& c : callLog(*e).of(Service::CheckoutParam)) indices.push_back(c.index);
  // The group start at 2 and the group end at 8 carry no value and are absent. The list is
  // compared as a whole, so a changed order fails as well as an extra check-out.
  EXPECT_EQ(indices, (std::vector<int>{1, 3, 4, 5, 6, 7, 10}));
  // One conversion for each of the two colour parameters, 7 and 10.
  EXPECT_EQ(callLog(*e).count(Service::ColorFromDef), 2);
}

TEST(LegacyRender, ReadsTheArrayWithoutFloatColoursAndNeverRendersFloat) {
  for (auto depth : {PixelDepth::U8, PixelDepth::U16}) {
    auto e = probe();
    e->setColor(7, {255, 1, 128, 254});
    Image out = marked(depth);
    ASSERT_EQ(e->legacyRender(input(depth), out), PF_Err_NONE);
    const ProbeParams p = recordIn(out);
    EXPECT_EQ(p.depth, static_cast<int>(depth)) << "deep flag picks the 16-bit function";
    // Only colour 7 was set in this test, so the values from here to quality are the declared
    // defaults.
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.tolerance, 12.5);
    EXPECT_EQ(p.apply, 1);
    EXPECT_EQ(p.mode, 2);
    EXPECT_EQ(p.quality, 1.0);
    EXPECT_EQ(p.c16, (PF_Pixel16{32768, 129, 16448, 32640}));
    // The float colour fields must stay zero on this path, although colour 7 has non-zero channels
    // and its 16-bit form is filled in.
    EXPECT_EQ(p.cf, (PF_PixelFloat{0, 0, 0, 0}));
    EXPECT_EQ(p.sf[1], (PF_PixelFloat{0, 0, 0, 0}));
    // The legacy path takes its values from the parameter array the host passes, so it needs
    // neither check-outs nor a handle to carry a record between two commands.
    EXPECT_EQ(callLog(*e).count(Service::CheckoutParam), 0);
    EXPECT_EQ(callLog(*e).count(Service::NewHandle), 0);
    EXPECT_TRUE(qz::test::noLeaks(*e));
  }
}

TEST(SmartPreRender, PassesTheOutputRequestOnBitForBit) {
  auto e = probe();
  PF_RenderRequest request;
  // Filling the whole struct first gives every byte a known non-zero value, including reserved
  // fields and padding, so a field-by-field copy that skips some would show in the memcmp. The
  // rectangle has to be set after this, or it would be overwritten.
  std::memset(&request, 0xA7, sizeof request);
  request.rect = {3, 1, 17, 2};
  e->setOutputRequest(request);
  Image out = marked(PixelDepth::U8);
  ASSERT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_NONE);
  EXPECT_EQ(std::memcmp(&e->lastLayerRequest(), &request, sizeof request), 0);
}

TEST(SmartPreRender, MergesTheInputRectanglesIntoTheOutputs) {
  // Rectangles are left, top, right, bottom, and the result is their union with the input's {0, 0,
  // width, height}. In the second row {-5, 1, 10, 9} joined with {0, 0, 40, 3} gives {-5, 0, 40,
  // 9}. An empty rectangle adds nothing: an empty output takes over the input's, and an empty
  // input leaves {2, 2, 4, 4} alone instead of stretching it to the origin.
  struct Case {
    PF_LRect before, maxBefore;
    int width, height;
    PF_LRect after, maxAfter;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 40, 3, {0, 0, 40, 3}, {0, 0, 40, 3}},
      {{-5, 1, 10, 9}, {50, 2, 60, 4}, 40, 3, {-5, 0, 40, 9}, {0, 0, 60, 4}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{2, 2, 4, 4}, {2, 2, 4, 4}, 0, 0, {2, 2, 4, 4}, {2, 2, 4, 4}},
  };
  for (const auto& c : cases) {
    auto e = probe();
    e->setResultRects(c.before, c.maxBefore);
    Image in(c.width, c.height, PixelDepth::U8), out(c.width, c.height, PixelDepth::U8);
    ASSERT_EQ(e->smartRender(in, out), PF_Err_NONE);
    const auto& r = e->lastPreRender();
    EXPECT_EQ(std::memcmp(&r.result_rect, &c.after, sizeof c.after), 0) << r.result_rect.left << "," << r.result_rect.right;
    EXPECT_EQ(std::memcmp(&r.max_result_rect, &c.maxAfter, sizeof c.after), 0);
  }
}

// Every row of the failure table: what the host sees, and that clean-up ran.
struct Failure {
  // Also becomes the test's name, so two rows must still differ after punctuation and spaces have
  // turned into underscores.
  const char* what;
  Service service;
  // Which call of the service fails, counted from 1. For LockHandle, 1 is the lock in pre-render
  // and 2 the one in render.
  int use;
  bool expectNone;        // PF_Err_NONE expected (else a non-zero error)
  // Zero means that the code is not pinned down and any non-zero error passes.
  PF_Err exact;           // when non-zero: this exact code
  bool processed;         // the output was written
  // Counts the attempt, so it is true even in the row where that very call is refused.
  bool layerCheckedOut;   // checkout_layer was called
  // Also true when the pixel check-out itself failed: in these rows the check-in runs as soon as
  // render has locked the record.
  bool pixelsCheckedIn;   // checkin_layer_pixels was called
  const char* message;    // return_msg, or nullptr for none
};

class PipelineFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(PipelineFailure, FirstErrorWinsAndCleanUpRuns) {
  const Failure f = GetParam();
  auto e = probe();
  // The message and flags are reset after setUp, so whatever the checks below find was written by
  // this render.
  e->outData().return_msg[0] = '\0';
  e->outData().out_flags = 0;
  faultPlan(*e).failOn(f.service, f.use);
  Image out = marked(PixelDepth::U16);
  const PF_Err err = e->smartRender(input(PixelDepth::U16), out);
  if (f.expectNone) {
    EXPECT_EQ(err, PF_Err_NONE);
  } else {
    EXPECT_NE(err, PF_Err_NONE);
  }
  if (f.exact) {
    EXPECT_EQ(err, f.exact);
  }
  EXPECT_EQ(!untouched(out), f.processed);
  EXPECT_EQ(callLog(*e).count(Service::CheckoutLayer) > 0, f.layerCheckedOut);
  EXPECT_EQ(callLog(*e).count(Service::CheckinLayerPixels) > 0, f.pixelsCheckedIn);
  if (f.message) {
    EXPECT_STREQ(e->outData().return_msg, f.message);
    EXPECT_TRUE(e->outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
  } else {
    EXPECT_STREQ(e->outData().return_msg, "");
  }
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

// The failing check-in is the one row with processed set: the output has been written by then, yet
// the error must still reach the host. The fourth parameter check-out is index 5, since group
// markers are skipped.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, PipelineFailure,
    ::testing::Values(
        Failure{"no record handle", Service::NewHandle, 1, false, PF_Err_OUT_OF_MEMORY, false, false, false, nullptr},
        Failure{"record cannot be locked in pre-render", Service::LockHandle, 1, false, PF_Err_OUT_OF_MEMORY, false, false, false, nullptr},
        Failure{"first parameter check-out", Service::CheckoutParam, 1, false, 0, false, false, false, nullptr},
        Failure{"a later parameter check-out", Service::CheckoutParam, 4, false, 0, false, false, false, nullptr},
        Failure{"layer check-out", Service::CheckoutLayer, 1, false, 0, false, true, false, nullptr},
        Failure{"record cannot be locked in render", Service::LockHandle, 2, false, PF_Err_OUT_OF_MEMORY, false, true, false, nullptr},
        Failure{"pixel check-out", Service::CheckoutLayerPixels, 1, false, 0, false, true, true, nullptr},
        Failure{"output check-out", Service::CheckoutOutput, 1, false, 0, false, true, true, nullptr},
        Failure{"pixel format query", Service::GetPixelFormat, 1, false, 0, false, true, true, nullptr},
        Failure{"check-in", Service::CheckinLayerPixels, 1, false, 0, true, true, true, nullptr}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "pixel check-out" becomes
      // "pixel_check_out". The cast matters because isalnum is undefined for negative char values.
      std::string n = info.param.what;
      for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(SmartRender, AFailedParameterCheckOutStillHandsTheRecordOverUnlocked) {
  auto e = probe();
  faultPlan(*e).failOn(Service::CheckoutParam, 1);
  Image out = marked(PixelDepth::U8);
  EXPECT_NE(e->smartRender(input(PixelDepth::U8), out), PF_Err_NONE);
  // The host must get the handle even after an error, because a record that was allocated but
  // never handed over could not be freed.
  EXPECT_NE(e->lastPreRender().pre_render_data, nullptr);
  EXPECT_EQ(callLog(*e).count(Service::CheckoutParam), 1) << "no check-out after the first error";
  // This one unlock pairs with the lock taken in pre-render; a record left locked would fail here.
  EXPECT_EQ(callLog(*e).count(Service::UnlockHandle), 1);
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

TEST(SmartRender, MissingWorldSuiteIs516WithAMessage) {
  auto e = probe();
  e->outData().return_msg[0] = '\0';
  e->hideSuite(kPFWorldSuite);
  Image out = marked(PixelDepth::U8);
  EXPECT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_STREQ(e->outData().return_msg, "Couldn't load suite.");
  EXPECT_TRUE(e->outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
  EXPECT_TRUE(untouched(out));
  // The suite is looked up after the layer pixels were checked out, so the check-in is still owed
  // when the lookup fails.
  EXPECT_EQ(callLog(*e).count(Service::CheckinLayerPixels), 1);
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

TEST(SmartRender, FailedWorldSuiteReleaseIsReportedWhenNothingElseFailed) {
  // Find which release is the world suite's, then make exactly that one fail.
  auto e = probe();
  Image out = marked(PixelDepth::U8);
  ASSERT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_NONE);
  int use = 0, worldRelease = 0;
  // failOn numbers the releases of all suites together, so use goes up on every release and the
  // position of the world suite's is kept. The increment is never zero, so it does not affect the
  // condition.
  for (const auto& c : callLog(*e).of(Service::ReleaseSuite))
    if (++use && c.suite == kPFWorldSuite) worldRelease = use;
  ASSERT_GT(worldRelease, 0);
  // The second run needs a fresh instance for its release numbers to match those found in the
  // first, and a freshly marked output because the first run wrote to it.
  e = probe();
  e->outData().return_msg[0] = '\0';
  faultPlan(*e).failOn(Service::ReleaseSuite, worldRelease);
  out = marked(PixelDepth::U8);
  EXPECT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_STREQ(e->outData().return_msg, "Couldn't release suite.");
  // The release comes after the processing, so the picture is complete although the command
  // reports an error.
  EXPECT_FALSE(untouched(out));
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

TEST(SmartRender, UnknownPixelFormatIs516WithoutMessageAndUntouchedOutput) {
  auto e = probe();
  e->outData().return_msg[0] = '\0';
  e->offerInputFormat(PF_PixelFormat_INVALID);
  Image out = marked(PixelDepth::U8);
  // Same code as for a missing world suite, but the message stays empty, so the two cases can be
  // told apart only by return_msg.
  EXPECT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_STREQ(e->outData().return_msg, "");
  EXPECT_TRUE(untouched(out));
  EXPECT_EQ(callLog(*e).count(Service::CheckinLayerPixels), 1);
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

TEST(SmartRender, ASuiteTheProcessingNeedsIsMissing) {
  for (bool legacy : {false, true}) {
    auto e = probe();
    // Hidden only after setUp, so the lack is first met during the render. Both protocols must
    // turn it into the same error code and leave the output alone.
    e->hideSuite(kPFSampling8Suite);
    Image out = marked(PixelDepth::U8);
    const PF_Err err = legacy ? e->legacyRender(input(PixelDepth::U8), out) : e->smartRender(input(PixelDepth::U8), out);
    EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(untouched(out));
    EXPECT_TRUE(qz::test::noLeaks(*e));
  }
}

TEST(SmartRender, MissingHandleSuiteEndsTheCommandWith516) {
  auto e = probe();
  e->hideSuite(kPFHandleSuite);
  Image out = marked(PixelDepth::U8);
  // A missing handle suite differs from a failing NewHandle: the former gives
  // PF_Err_BAD_CALLBACK_PARAM, the latter PF_Err_OUT_OF_MEMORY.
  EXPECT_EQ(e->smartRender(input(PixelDepth::U8), out), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(untouched(out));
  EXPECT_TRUE(qz::test::noLeaks(*e));
}

}  // namespace
