// The host hands over complete records, poisons what no plug-in should read,
// notices writes where a plug-in may not write, and every effect keeps to that
// on every render path and depth.
#include <cstring>

#include "host/check/boundary.h"
#include "host/context.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::BoundaryWatch;
using qz::host::EffectInstance;
using qz::host::Image;
using qz::host::PixelDepth;

struct Path {
  PixelDepth depth;
  bool legacy;
};
// Float is rendered on the smart path only; the legacy path is tried at 8 and 16 bits.
constexpr Path kPaths[] = {{PixelDepth::U8, false}, {PixelDepth::U16, false}, {PixelDepth::F32, false},
                           {PixelDepth::U8, true},  {PixelDepth::U16, true}};

TEST(HostBoundary, EveryEffectStaysInsideWhatItMayReadAndWrite) {
  for (const char* name : qz::test::kEffects) {
    auto effect = qz::test::openEffect(name);
    // Checked before any render, so a leak from setup is not put down to the first path.
    EXPECT_TRUE(qz::test::noLeaks(*effect)) << name << " setup";
    std::string about;
    EXPECT_EQ(effect->about(about), PF_Err_NONE);
    for (const Path& p : kPaths) {
      SCOPED_TRACE(std::string(name) + " " + qz::host::depthName(p.depth) + (p.legacy ? " legacy" : " smart"));
      // Odd sizes and a row padding unlike the default, so row arithmetic shows.
      const Image input = qz::test::patternImage(37, 23, p.depth, 7);
      Image output(input.width(), input.height(), input.depth(), 40);
      EXPECT_EQ(p.legacy ? effect->legacyRender(input, output) : effect->smartRender(input, output), PF_Err_NONE);
      EXPECT_TRUE(qz::test::noLeaks(*effect));
    }
    // Asked once after all five paths, so it also covers setup and the about call.
    EXPECT_EQ(callLog(*effect).count(qz::host::Service::Unexpected), 0) << name;
  }
}

TEST(HostBoundary, AWriteOutsideTheWritableFieldsIsNamed) {
  struct Record {
    std::int32_t mine, theirs;
  } r{1, 2};
  BoundaryWatch watch;
  // Only bytes 0 to 3, the field `mine`, may be written; `theirs` starts at byte 4.
  watch.watch("record", &r, sizeof r, {{0, 4}});
  std::vector<std::string> faults;
  r.mine = 5;
  watch.check(faults);
  EXPECT_TRUE(faults.empty());
  // 2 and 6 differ in their lowest byte only, which comes first in little-endian order, so exactly
  // one fault at byte 4 is expected.
  r.theirs = 6;
  watch.check(faults);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "record: byte 4 written by the plug-in");
}

TEST(HostBoundary, GuardsAndPixelsOfARenderAreWatched) {
  auto effect = qz::test::openEffect("Scroll");
  // The call state is made by hand and no effect renders: the test itself does the plug-in's
  // writes between hand-over and return.
  qz::host::CallState call(*qz::host::hostState(*effect));
  auto* impl = &call;
  const Image input = qz::test::patternImage(5, 3, PixelDepth::U8);
  Image output(5, 3, PixelDepth::U8);
  impl->inputWorld = input.world();
  impl->outputWorld = output.world();
  // With the checks off there would be no faults to compare, so the test stops here in that case.
  ASSERT_TRUE(impl->checksRecords);
  // Two entry calls: one writes a pixel (allowed), one past the pixels and the record.
  auto handOverWorld = [&] {
    // Must run before each simulated entry call, and returned() after it; the writes between the
    // two are what gets judged.
    handOver(*impl->watch, "output world", impl->outputBlock);
    impl->watchPixels("output pixels", output.world(), PixelDepth::U8, false);
  };
  handOverWorld();
  // The last pixel of the 5 by 3 picture, as near to the end as an allowed write can be.
  output.at<PF_Pixel8>(4, 2) = {1, 2, 3, 4};
  impl->watch->returned();
  handOverWorld();
  // Five pixels of four bytes fill bytes 0 to 19 of the row, so byte 20 is the first one past
  // them.
  output.rowData(1)[5 * 4] = 0x77;   // the first padding byte of row 1
  // Flipping a bit changes the byte whatever it held, so the write cannot go unnoticed by chance.
  impl->outputBlock.after[0] ^= 1;  // one byte past the world record
  impl->watch->returned();
  // Both are cleared before the call ends, so the state no longer refers to the two local images.
  impl->inputWorld = {};
  impl->outputWorld = {};
  impl->end();
  const std::vector<std::string>& faults = boundaryFaults(*effect);
  ASSERT_EQ(faults.size(), 2u);
  // The guard comes first although the padding byte was written first: the faults follow the order
  // of the hand-over.
  EXPECT_EQ(faults[0], "output world (guard after): byte 0 written by the plug-in");
  // Offsets count from the start of the pixels: one full row plus the 20 bytes of pixels in row 1.
  EXPECT_EQ(faults[1], "output pixels: byte " + std::to_string(output.rowBytes() + 20) + " written by the plug-in");
}

TEST(HostBoundary, UnusedFieldsArePoisonedOnlyWhenChecking) {
  for (bool checks : {true, false}) {
    auto effect = qz::test::openEffect("Keying");
    // Set before the call state is built, and on a fresh effect in each round, so neither round
    // sees the other's setting.
    checksOf(*effect).setBoundaryChecks(checks);
    qz::host::CallState call(*qz::host::hostState(*effect));
    auto* impl = &call;
    impl->fillInData();
    // Fields a plug-in has no use for hold the poison pointer while checking and null otherwise;
    // the fields below must follow this in both rounds.
    void* const unused = checks ? qz::host::kPoisonPointer : nullptr;
    EXPECT_EQ(impl->in.inter.reserved[9], unused);
    EXPECT_EQ(impl->in.src_snd.dataP, unused);
    EXPECT_EQ(impl->out.dest_snd.dataP, unused);
    EXPECT_EQ(impl->utils.value.get_batch_func_is_deprecated, unused);
    // The image is a temporary and is gone after this statement, so only the fields of the copied
    // record may be read, not its pixels.
    const PF_EffectWorld w = impl->describeWorld(Image(2, 2, PixelDepth::U8).world());
    EXPECT_EQ(w.reserved0, unused);
    EXPECT_EQ(w.platform_ref, unused);
    EXPECT_EQ(w.pix_aspect_ratio.num, 1);
    EXPECT_EQ(w.pix_aspect_ratio.den, 1u);
    EXPECT_EQ(w.origin_x, 0);
    // What every command gets whatever the checks.
    EXPECT_EQ(impl->in.downsample_x.den, 1u);
    EXPECT_EQ(impl->in.pixel_aspect_ratio.num, 1);
    EXPECT_EQ(impl->in.version.major, 13);
    EXPECT_EQ(impl->in.version.minor, 28);
    EXPECT_EQ(impl->in.pica_basicP, &impl->basic.value);
  }
}

TEST(HostBoundary, EntriesNoPluginShouldCallAreLoggedAndFail) {
  auto effect = qz::test::openEffect("Blur");
  qz::host::CallState call(*qz::host::hostState(*effect));
  auto* impl = &call;
  // The callbacks get the call state back through this reference, as they would from a plug-in.
  const PF_ProgPtr ref = reinterpret_cast<PF_ProgPtr>(impl);
  // atan takes no reference, and AEGP_GetType is given null, yet both must show up in this
  // effect's log, so the scope has to be open around the calls.
  qz::host::CallScope scope(impl);
  PF_UtilCallbacks& u = impl->utils.value;
  EXPECT_EQ(u.fill(ref, nullptr, nullptr, nullptr), PF_Err_INTERNAL_STRUCT_DAMAGED);
  // atan cannot return an error code, so it gives 0.0, well away from the true value of about
  // 0.785.
  EXPECT_EQ(u.ansi.atan(1.0), 0.0);
  EXPECT_EQ(u.app(ref, 3, 1, 2), PF_Err_INTERNAL_STRUCT_DAMAGED);
  EXPECT_EQ(impl->in.inter.progress(ref, 1, 2), PF_Err_INTERNAL_STRUCT_DAMAGED);
  const void* suite = nullptr;
  // Getting the suite is allowed and is not among the entries expected below; only the call made
  // through it is. It is released again before the call ends.
  ASSERT_EQ(impl->basic.value.AcquireSuite(kAEGPWorldSuite, kAEGPWorldSuiteVersion2, &suite), 0);
  const auto* worlds = static_cast<const AEGP_WorldSuite2*>(suite);
  EXPECT_EQ(worlds->AEGP_GetType(nullptr, nullptr), PF_Err_INTERNAL_STRUCT_DAMAGED);
  impl->basic.value.ReleaseSuite(kAEGPWorldSuite, kAEGPWorldSuiteVersion2);
  impl->end();
  std::vector<std::string> seen;
  // Read after end(), in the order of the calls, so a missing, extra or misplaced entry fails the
  // comparison.
  for (const auto& c : callLog(*effect).of(qz::host::Service::Unexpected)) seen.push_back(c.what);
  EXPECT_EQ(seen, (std::vector<std::string>{"unexpected call of fill", "unexpected call of atan",
                                            "unexpected call of app", "unexpected call of progress",
                                            "unexpected call of AEGP_GetType"}));
}

}  // namespace
