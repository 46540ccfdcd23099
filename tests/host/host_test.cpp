// The host's own services, called the way a plug-in calls them.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/entry.h"
#include "host/context.h"
#include "effects/keying/keying.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::host;

// Binds one opened effect to a call state of its own, so that a test can acquire suites and call
// them directly while no command runs. The members depend on each other in declaration order: the
// call state is built from the effect's host state, and the scope from the call state.
class HostServices : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = qz::test::openEffect("Scroll");
    // The state of a command, as though one were running.
    call = std::make_unique<CallState>(*hostState(*effect));
    // A plain pointer into what `call` owns; it is valid only until TearDown resets `call`, and
    // ref() hands the same address to the services as the effect reference.
    impl = call.get();
    scope = std::make_unique<CallScope>(impl);
  }
  // The scope was made from the call state's pointer, so it has to end while that state still
  // exists; resetting `call` first would leave the scope with a dangling pointer.
  void TearDown() override {
    scope.reset();
    call.reset();
  }
  // Acquires the suite once per call and does not release it. A test that expects no leaks at its
  // end must call ReleaseSuite itself, with the same name and version.
  template <class Suite>
  const Suite& suite(const char* name, A_long version) {
    const void* s = nullptr;
    EXPECT_EQ(impl->basic.value.AcquireSuite(name, version, &s), 0) << name;
    return *static_cast<const Suite*>(s);
  }
  // The effect reference the host hands out: its own state.
  PF_ProgPtr ref() const { return reinterpret_cast<PF_ProgPtr>(impl); }
  std::unique_ptr<EffectInstance> effect;
  std::unique_ptr<CallState> call;
  CallState* impl = nullptr;
  std::unique_ptr<CallScope> scope;
};

TEST(Image, RowsArePaddedAndPixelsStraight) {
  for (auto d : {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32}) {
    Image image(5, 3, d);
    // Strictly more than the pixels need: code that steps from row to row by width times pixel
    // size, instead of by the row bytes, then goes wrong visibly on these images.
    EXPECT_GT(image.rowBytes(), 5 * pixelSize(d));
    EXPECT_EQ(image.world().extent_hint.right, 5);
    EXPECT_EQ(image.world().extent_hint.bottom, 3);
    // Only 16-bit worlds carry the deep flag. Float worlds do not, so the flag alone cannot tell
    // 8-bit from float.
    EXPECT_EQ((image.world().world_flags & PF_WorldFlag_DEEP) != 0, d == PixelDepth::U16);
  }
}

TEST(Image, CopiesAndMovesKeepPixelsAndPadding) {
  const Image a = qz::test::patternImage(7, 3, PixelDepth::U16);
  Image b = a;
  EXPECT_TRUE(b.samePixels(a));
  EXPECT_EQ(b.rowBytes(), a.rowBytes());
  // The world holds a raw pointer to the pixels. A copy has to aim it at its own buffer; copied
  // member by member it would still point into `a`.
  EXPECT_EQ(b.world().data, b.rowData(0));
  Image c = std::move(b);
  EXPECT_TRUE(c.samePixels(a));
  EXPECT_EQ(b.width(), 0);  // NOLINT(bugprone-use-after-move): moved-from images are empty
  b = c;                    // and can be assigned again
  EXPECT_TRUE(b.samePixels(a));
  Image d;
  d = std::move(c);
  EXPECT_TRUE(d.samePixels(a));
  // Move assignment has the same duty as copying: the world's pointer must match the buffer that
  // `d` now owns.
  EXPECT_EQ(d.world().data, d.rowData(0));
}

// Scratch worlds come from a pool and hold whatever the last user left there;
// the effects clear them themselves, so dirty memory must not change a pixel.
TEST(ScratchWorlds, DirtyPooledMemoryChangesNoResult) {
  // Static, so that the lambda below can use both numbers although it captures nothing.
  static constexpr int kW = 37, kH = 23;
  const auto poisoned = [](PixelDepth depth, int byte) {
    // Blocks of exactly a W x H world's size are the ones its worlds take first.
    std::vector<Image> dirty;
    // All eight images are alive at once, so they occupy eight different blocks, which are given
    // back together when the lambda returns and `dirty` is destroyed.
    for (int i = 0; i < 8; ++i) {
      dirty.emplace_back(kW, kH, depth);
      // Fills 24 rows' worth of bytes and 16 more, though the image has 23 rows; it relies on the
      // image's allocation reaching that far past its first row.
      std::memset(dirty.back().rowData(0), byte, dirty.back().rowBytes() * (kH + 1) + 16);
    }
  };
  for (const char* name : {"Blur", "CustomMask", "Diffusion", "Gradation", "PseudoShading"}) {
    for (auto depth : {PixelDepth::U8, PixelDepth::U16, PixelDepth::F32}) {
      SCOPED_TRACE(std::string(name) + " " + depthName(depth));
      const Image input = qz::test::patternImage(kW, kH, depth, 7);
      auto effect = qz::test::openEffect(name);
      // The reference render starts from memory with known contents too, here zeros, so the later
      // renders differ from it in the left-over byte alone.
      poisoned(depth, 0);
      const Image clean = qz::test::render(*effect, input);
      // Without this the test could pass for an effect that never took a world from the host and
      // so had no dirty memory to read.
      ASSERT_GT(callLog(*effect).count(qz::host::Service::AegpNew), 0);
      // Two patterns, because they act differently by depth: as a float, four bytes of 0xFF are a
      // NaN, while four of 0x7F are a huge finite number, about 3.4e38. In 8 bits they are 255 and
      // 127.
      for (int byte : {0xFF, 0x7F}) {
        poisoned(depth, byte);
        EXPECT_TRUE(qz::test::render(*effect, input).samePixels(clean)) << "left-over byte " << byte;
      }
    }
  }
}

TEST(Parameters, ValuesAreClampedToTheValidRange) {
  auto e = qz::test::openEffect("Scroll");
  // Out-of-range values are no error: 5e6 is stored as the upper limit 1000000, and -5e6 below as
  // the lower one.
  e->setSlider(1, 5e6);
  EXPECT_EQ(e->param(1).u.sd.value, 1000000);
  e->setSlider(1, -5e6);
  EXPECT_EQ(e->param(1).u.sd.value, -1000000);
  // An integer slider rounds to the nearest whole number; cutting off the fraction would give 2.
  e->setSlider(2, 2.6);
  EXPECT_EQ(e->param(2).u.sd.value, 3);
  // The kind of a parameter and its index are checked, unlike the range, which is only clamped:
  // entry 1 is a slider and takes no colour, and 9 is no slider of this effect.
  EXPECT_THROW(e->setColor(1, {}), HostError);
  EXPECT_THROW(e->setSlider(9, 1), HostError);
}

TEST(Parameters, DefaultVersionIs13_28) {
  auto e = qz::test::openEffect("Scroll");
  EXPECT_EQ(hostState(*e)->version.major, 13);
  EXPECT_EQ(hostState(*e)->version.minor, 28);
}

TEST_F(HostServices, ColourParametersHaveTheirFloatFormAsCOver255) {
  const auto& s = suite<PF_ColorParamSuite1>(kPFColorParamSuite, 1);
  PF_ParamDef def{};
  // The order is alpha, red, green, blue. 51 becomes 0.2, and 255 and 0 have to come out as
  // exactly 1 and 0; the comparison below allows no tolerance.
  def.u.cd.value = {51, 255, 0, 128};
  PF_PixelFloat fp{};
  ASSERT_EQ(s.PF_GetFloatingPointColorFromColorDef(ref(), &def, &fp), PF_Err_NONE);
  EXPECT_EQ(fp, (PF_PixelFloat{51 / 255.0f, 1.0f, 0.0f, 128 / 255.0f}));
}

TEST_F(HostServices, SamplingWholeFractionalAndOutside) {
  Image image(2, 2, PixelDepth::U8);
  // The four reds are chosen to tell positions apart: 201 at the bottom right differs from the 200
  // above it, so a sample taken from the wrong row shows.
  image.at<PF_Pixel8>(0, 0) = {255, 100, 0, 0};
  image.at<PF_Pixel8>(1, 0) = {255, 200, 0, 0};
  image.at<PF_Pixel8>(0, 1) = {255, 100, 0, 0};
  image.at<PF_Pixel8>(1, 1) = {255, 201, 0, 0};
  impl->registerWorld(image.world(), PixelDepth::U8, PF_PixelFormat_ARGB32);
  const auto& s = suite<PF_Sampling8Suite1>(kPFSampling8Suite, 1);
  PF_SampPB pb{};
  pb.src = &image.world();
  PF_Pixel8 p{};
  // Coordinates are 16.16 fixed point: 1 << 16 is 1.0 and 1 << 15 is 0.5. Whole numbers hit a
  // pixel exactly, so no neighbour is mixed in.
  s.subpixel_sample(ref(), 1 << 16, 1 << 16, &pb, &p);
  EXPECT_EQ(p, (PF_Pixel8{255, 201, 0, 0}));
  // One whole pixel left of the image the result is transparent black; the edge pixel is not
  // repeated. The same holds at x = 2, just past the right edge.
  s.subpixel_sample(ref(), -1 << 16, 0, &pb, &p);
  EXPECT_EQ(p, (PF_Pixel8{0, 0, 0, 0}));
  s.subpixel_sample(ref(), 2 << 16, 0, &pb, &p);
  EXPECT_EQ(p, (PF_Pixel8{0, 0, 0, 0}));
  s.subpixel_sample(ref(), 1 << 15, 0, &pb, &p);  // halfway between 100 and 200
  EXPECT_EQ(p, (PF_Pixel8{255, 150, 0, 0}));
  // At x = 1.5 half the weight lies on {255, 200, 0, 0} and half outside. Alpha 127.5 rounds up to
  // 128 and red becomes 100: channels are averaged independently, since weighting by alpha would
  // have kept red at 200.
  s.subpixel_sample(ref(), (1 << 16) + (1 << 15), 0, &pb, &p);  // halfway to the transparent outside
  EXPECT_EQ(p, (PF_Pixel8{128, 100, 0, 0}));
}

TEST_F(HostServices, CopyMovesARectangleAndRefusesMismatches) {
  Image from = qz::test::patternImage(6, 4, PixelDepth::U16);
  Image to(6, 4, PixelDepth::U16);
  Image other(6, 4, PixelDepth::U8);
  for (auto* i : {&from, &to}) impl->registerWorld(i->world(), PixelDepth::U16, PF_PixelFormat_ARGB64);
  impl->registerWorld(other.world(), PixelDepth::U8, PF_PixelFormat_ARGB32);
  // Right and bottom edges are exclusive, so both rectangles are 3 x 2. Pixels move by (+1, -1):
  // source (1, 1) lands on (2, 0), and the last one, (3, 2), on (4, 1).
  PF_Rect src{1, 1, 4, 3}, dst{2, 0, 5, 2};
  ASSERT_EQ(impl->utils.value.copy(ref(), &from.world(), &to.world(), &src, &dst), PF_Err_NONE);
  EXPECT_EQ(to.at<PF_Pixel16>(2, 0), from.at<PF_Pixel16>(1, 1));
  EXPECT_EQ(to.at<PF_Pixel16>(4, 1), from.at<PF_Pixel16>(3, 2));
  // Column 1 lies just left of the destination rectangle and must still hold the zeros the new
  // image began with.
  EXPECT_EQ(to.at<PF_Pixel16>(1, 0), (PF_Pixel16{0, 0, 0, 0}));
  // Kept to show at the end that a refused copy writes nothing, not even a part of the rectangle.
  const Image before = to;
  // `bigger` is 7 wide where the images have 6 columns; `uneven` is 2 x 2 against the 3 x 2 of
  // `src`.
  PF_Rect bigger{0, 0, 7, 4}, uneven{0, 0, 2, 2};
  EXPECT_NE(impl->utils.value.copy(ref(), &from.world(), &to.world(), &bigger, &bigger), PF_Err_NONE);
  // Edges whose distance does not fit 32 bits are refused like any other.
  PF_Rect vast{-10, -10, std::numeric_limits<A_long>::max(), 2};
  // The width would be 2147483647 + 10, which in 32 bits wraps to a negative number, so a check
  // that subtracts in A_long could let it through.
  EXPECT_EQ(impl->utils.value.copy(ref(), &from.world(), &to.world(), &vast, &vast), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_NE(impl->utils.value.copy(ref(), &from.world(), &to.world(), &src, &uneven), PF_Err_NONE);
  // Sizes agree here and no rectangle is given; what is refused is copying 16-bit pixels into an
  // 8-bit world.
  EXPECT_NE(impl->utils.value.copy(ref(), &from.world(), &other.world(), nullptr, nullptr), PF_Err_NONE);
  EXPECT_TRUE(to.samePixels(before));
}

TEST_F(HostServices, LeaksAreReportedAndClearedByRelease) {
  const auto& handles = suite<PF_HandleSuite1>(kPFHandleSuite, 2);
  const auto& worlds = suite<AEGP_WorldSuite2>(kAEGPWorldSuite, 2);
  PF_Handle h = handles.host_new_handle(16);
  ASSERT_NE(h, nullptr);
  // The lock is left open on purpose: one handle then counts both as a handle and as a locked
  // handle.
  ASSERT_NE(handles.host_lock_handle(h), nullptr);
  AEGP_WorldH w = nullptr;
  ASSERT_EQ(worlds.AEGP_New(1, AEGP_WorldType_16, 3, 2, &w), PF_Err_NONE);
  PF_EffectWorld pf{};
  ASSERT_EQ(worlds.AEGP_FillOutPFEffectWorld(w, &pf), PF_Err_NONE);
  EXPECT_EQ(pf.width, 3);
  // A 16-bit pixel takes 8 bytes, so three need 24; worlds from the suite have padded rows just as
  // Image has.
  EXPECT_GT(pf.rowbytes, 3 * 8);
  Leaks l = impl->leaks();
  EXPECT_EQ(l.handles, 1);
  EXPECT_EQ(l.lockedHandles, 1);
  EXPECT_EQ(l.worlds, 1);
  // The two acquisitions made through suite() above, which count until they are released by name
  // and version.
  EXPECT_EQ(l.suites, 2);
  // Unlocked first, then disposed of, so that both the lock count and the handle count return to
  // zero.
  handles.host_unlock_handle(h);
  handles.host_dispose_handle(h);
  EXPECT_EQ(worlds.AEGP_Dispose(w), PF_Err_NONE);
  impl->basic.value.ReleaseSuite(kPFHandleSuite, 2);
  impl->basic.value.ReleaseSuite(kAEGPWorldSuite, 2);
  EXPECT_FALSE(impl->leaks().any()) << impl->leaks().describe();
  // The call's own tally is checked before it ends, the effect's afterwards, so the test covers
  // both levels.
  impl->end();
  EXPECT_FALSE(effect->leaks().any()) << effect->leaks().describe();
}

TEST_F(HostServices, FaultPlanFailsExactlyTheKthUse) {
  const auto& worlds = suite<AEGP_WorldSuite2>(kAEGPWorldSuite, 2);
  // Arms the second use only: the first and the third world must succeed, which shows that the
  // fault neither comes early nor persists.
  faultPlan(*effect).failOn(Service::AegpNew, 2);
  AEGP_WorldH a = nullptr, b = nullptr, c = nullptr;
  EXPECT_EQ(worlds.AEGP_New(1, AEGP_WorldType_8, 1, 1, &a), PF_Err_NONE);
  EXPECT_NE(worlds.AEGP_New(1, AEGP_WorldType_8, 1, 1, &b), PF_Err_NONE);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(worlds.AEGP_New(1, AEGP_WorldType_8, 1, 1, &c), PF_Err_NONE);
  worlds.AEGP_Dispose(a);
  worlds.AEGP_Dispose(c);
  impl->basic.value.ReleaseSuite(kAEGPWorldSuite, 2);
  impl->end();
  // The refused request is counted as well: two that succeeded and one that failed make 3.
  EXPECT_EQ(callLog(*effect).count(Service::AegpNew), 3);
}

TEST_F(HostServices, UnknownSuitesAndVersionsAreRefused) {
  // Starts as a non-null value, so that finding null below proves the refusal wrote the pointer.
  const void* s = reinterpret_cast<const void*>(1);
  EXPECT_NE(impl->basic.value.AcquireSuite("No Such Suite", 1, &s), 0);
  EXPECT_EQ(s, nullptr);
  // The name is known, and version 2 is what other tests acquire; only the version is wrong.
  EXPECT_NE(impl->basic.value.AcquireSuite(kPFHandleSuite, 1, &s), 0);
  // A refused acquisition must not count as a held suite, for a caller has nothing to release.
  EXPECT_FALSE(impl->leaks().any());
}

TEST(Loading, FindsEveryBuiltPluginSortedAndNamesThem) {
  const auto files = findPlugins(QZ_PLUGIN_DIR);
  ASSERT_FALSE(files.empty());
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  for (const auto& f : files) {
    const auto p = Plugin::load(f);
    // Ties the file name to the name the plug-in gives itself: a plug-in called Blur has to be in
    // QZ_Blur plus the platform's extension.
    EXPECT_EQ("QZ_" + p->shortName() + pluginExtension(), f.filename().string());
    EXPECT_EQ(p->pipl().category, "-+-QZ Effects-+-");
  }
}

TEST(Loading, ExportsOnlyTheEntryPoint) {
  const auto lib = openLibrary(qz::test::plugin("Scroll")->file());
  EXPECT_NE(lib->symbol("EntryPointFunc"), nullptr);
  // The mangled name of the dispatch template for Scroll. It is inner code that should stay
  // hidden, so that plug-ins loaded into one process cannot bind to each other's functions.
  EXPECT_EQ(lib->symbol("_ZN2qz8dispatchINS_6ScrollEEEiiP9PF_InDataP10PF_OutDataPP11PF_ParamDefP14PF_EffectWorldPv"),
            nullptr);
  EXPECT_EQ(lib->symbol("qz_pipl_resource"), nullptr);
}

// An effect linked into the caller is checked and run as a loaded one is.
TEST(Loading, AnEffectInTheCallingProgramRunsAsALoadedOne) {
  std::vector<std::uint8_t> pipl;
  qz::pipl::write(pipl, qz::Keying::name);
  const auto inside = Plugin::inProcess(&qz::dispatch<qz::Keying>, pipl, "keying inside");
  const auto loaded = qz::test::plugin("Keying");
  // Descriptions are compared before anything runs, since a difference in flags could change how
  // the host drives the effect.
  EXPECT_EQ(inside->pipl().matchName, loaded->pipl().matchName);
  EXPECT_EQ(inside->pipl().outFlags, loaded->pipl().outFlags);
  EXPECT_EQ(inside->shortName(), "Keying");
  EffectInstance a(inside), b(loaded);
  a.setUp();
  b.setUp();
  ASSERT_EQ(a.paramCount(), b.paramCount());
  for (EffectInstance* e : {&a, &b}) e->setCheckbox(2, true), e->setSlider(4, 40);  // slot 0 keys much
  const Image input = qz::test::patternImage(9, 5, PixelDepth::U16);
  const Image keyed = qz::test::render(a, input);
  // Guards the comparison that follows: two renders that both left the input alone would agree
  // without proving anything.
  EXPECT_FALSE(keyed.samePixels(input));
  EXPECT_TRUE(keyed.samePixels(qz::test::render(b, input)));

  pipl[0] = 7;  // no PiPL version this host reads
  try {
    Plugin::inProcess(&qz::dispatch<qz::Keying>, pipl, "keying inside");
    ADD_FAILURE() << "a damaged PiPL was taken";
  } catch (const PiplError& e) {
    // No file stands behind this plug-in, so the label passed as the last argument is what has to
    // identify it in the message.
    EXPECT_NE(std::string(e.what()).find("keying inside"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {

// The benchmarks split a render into the host's services and the effect's own
// work; the split is only as good as the times the log keeps.
TEST(HostServiceTimes, KeptOnlyWhenAskedAndOnlyForServicesThatRan) {
  auto effect = qz::test::openEffect("Blur");
  effect->setSlider(1, 8);
  const Image input = qz::test::patternImage(64, 48, PixelDepth::U8);
  // The first render is made with timing off, and it must leave the total at zero although
  // services ran.
  qz::test::render(*effect, input);
  EXPECT_EQ(callLog(*effect).hostTime().count(), 0) << "nothing timed unless asked";
  callLog(*effect).setTimed(true);
  qz::test::render(*effect, input);
  EXPECT_GT(callLog(*effect).time(Service::AegpFastBlur).count(), 0);
  EXPECT_EQ(callLog(*effect).time(Service::Sample).count(), 0) << "Blur samples nothing";
  // The total must equal the sum of the services Blur uses. If the effect starts using another
  // timed service, this fails until that service is added to the sum.
  EXPECT_EQ(callLog(*effect).hostTime(), callLog(*effect).time(Service::AegpFastBlur) + callLog(*effect).time(Service::Copy) +
                                          callLog(*effect).time(Service::AegpNew) +
                                          callLog(*effect).time(Service::AegpDispose) +
                                          callLog(*effect).time(Service::NewHandle) +
                                          callLog(*effect).time(Service::DisposeHandle));
}

}  // namespace
