// Parameter declaration and the 8-to-16-bit colour rule.
#include "frame/colour.h"
#include "frame/params.h"
#include "tests/support/test_support.h"

namespace {

using qz::host::EffectInstance;
using qz::host::Service;

std::unique_ptr<EffectInstance> probe() {
  auto e = std::make_unique<EffectInstance>(qz::test::testPlugin("QZ_Probe"));
  e->setUp();
  return e;
}

TEST(Params, EveryKindIsDeclaredWithItsIndexAndSettings) {
  auto e = probe();
  ASSERT_EQ(e->paramCount(), 11);  // ten entries plus the input layer
  EXPECT_EQ(e->outData().num_params, 11);
  // Slot 0 holds the input layer, so the loop starts at 1, and each id has to equal the position
  // of its entry in the table.
  for (int i = 1; i < e->paramCount(); ++i) EXPECT_EQ(e->param(i).uu.id, i);

  // The valid range (-5 to 5) and the slider range (-3 to 3) differ on purpose in the
  // expectations, so mixing up the two pairs would show.
  const auto& slider = e->param(1);
  EXPECT_EQ(slider.param_type, PF_Param_SLIDER);
  EXPECT_EQ(qz::test::fromSjis(slider.name), "count");
  EXPECT_EQ(slider.u.sd.valid_min, -5);
  EXPECT_EQ(slider.u.sd.valid_max, 5);
  EXPECT_EQ(slider.u.sd.slider_min, -3);
  EXPECT_EQ(slider.u.sd.slider_max, 3);
  EXPECT_EQ(slider.u.sd.value, 2);
  EXPECT_EQ(slider.u.sd.dephault, 2);
  EXPECT_EQ(slider.flags, 0);

  const auto& group = e->param(2);
  EXPECT_EQ(group.param_type, PF_Param_GROUP_START);
  EXPECT_EQ(qz::test::fromSjis(group.name), "変更色7");
  EXPECT_EQ(group.flags, PF_ParamFlag_START_COLLAPSED);

  // 12.5 is exact in both float and double, so plain equality works for value and dephault alike.
  // 0.05 is not, so curve_tolerance needs the f suffix to compare equal.
  const auto& fs = e->param(3).u.fs_d;
  EXPECT_EQ(qz::test::fromSjis(e->param(3).name), "許容値");
  EXPECT_EQ(fs.value, 12.5);
  EXPECT_EQ(fs.dephault, 12.5f);
  EXPECT_EQ(fs.valid_max, 100.0f);
  EXPECT_EQ(fs.slider_max, 50.0f);
  EXPECT_EQ(fs.precision, 1);
  EXPECT_EQ(fs.display_flags, 0);
  EXPECT_EQ(fs.fs_flags, 0u);
  EXPECT_EQ(fs.curve_tolerance, 0.05f);
  EXPECT_EQ(fs.phase, 0.0);

  const auto& box = e->param(4).u.bd;
  EXPECT_EQ(qz::test::fromSjis(e->param(4).name), "実行");
  EXPECT_EQ(box.value, 1);
  EXPECT_EQ(box.dephault, 1);
  EXPECT_STREQ(box.u.nameptr, "Enable");

  // Choices are joined with '|' in one string, and popup values count from 1, so the default 2
  // means the second label, 乗算.
  const auto& popup = e->param(5).u.pd;
  EXPECT_EQ(qz::test::fromSjis(e->param(5).name), "効果");
  EXPECT_EQ(popup.num_choices, 3);
  EXPECT_EQ(popup.dephault, 2);
  EXPECT_EQ(popup.value, 2);
  EXPECT_EQ(qz::test::fromSjis(popup.u.namesptr), "通常|乗算|スクリーン");

  // PF_Pixel8 lists alpha first: this colour is opaque with red 10, green 128 and blue 255.
  const auto& colour = e->param(7).u.cd;
  EXPECT_EQ(colour.value, (PF_Pixel8{255, 10, 128, 255}));
  EXPECT_EQ(colour.dephault, colour.value);

  const auto& end = e->param(8);
  EXPECT_EQ(end.param_type, PF_Param_GROUP_END);
  EXPECT_EQ(end.name[0], '\0');
  EXPECT_EQ(end.uu.id, 8);
}

TEST(Params, SetupStopsAtTheFirstRefusedEntry) {
  EffectInstance e(qz::test::testPlugin("QZ_Probe"));
  // The impossible count -7 is a marker: if it is still there after the refusal, setup did not
  // write the field.
  e.outData().num_params = -7;
  // The third AddParam call fails. Entries 1 and 2 plus the layer give a paramCount of 3, while
  // the log also counts the refused call and so reaches 3 by another route.
  faultPlan(e).failOn(Service::AddParam, 3);
  EXPECT_NE(e.paramsSetup(), PF_Err_NONE);
  EXPECT_EQ(e.paramCount(), 3);  // the layer and the two accepted entries
  EXPECT_EQ(e.outData().num_params, -7) << "num_params is not written after a refusal";
  EXPECT_EQ(callLog(e).count(Service::AddParam), 3);
}

TEST(Params, NamesAreCopiedWithTheHostsStrcpy) {
  auto e = std::make_unique<EffectInstance>(qz::test::testPlugin("QZ_Probe"));
  ASSERT_EQ(e->paramsSetup(), PF_Err_NONE);
  EXPECT_EQ(callLog(*e).count(Service::Strcpy), 9);  // every entry but the group end
}

// The mark of a size in pixels goes to the entry added last and to no other;
// on an empty table it marks nothing.
TEST(Params, ASizeInPixelsMarksTheEntryAddedLast) {
  struct Rec {
    std::int32_t a, b;
  };
  qz::ParamTable<Rec> t;
  // Called while the table is empty; the None expected for entry 0 below also shows that this mark
  // is not kept for the next entry.
  t.inPixels();
  t.intSlider(qz::names("a"), {0, 9}, {0, 9}, 1, qz::field(&Rec::a))
      .intSlider(qz::names("b"), {0, 9}, {0, 9}, 1, qz::field(&Rec::b))
      .inPixels(qz::PixelSize::Y);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].pixels, qz::PixelSize::None);
  EXPECT_EQ(t[1].pixels, qz::PixelSize::Y);
}

// The expected values agree with (in * 32768 + 128) / 255 in integer division. For 254 that is
// 8323200 / 255 = 32640, whereas rounding 254 * 32768 / 255 to the nearest integer would give
// 32639. Full scale is 32768, not 65535.
TEST(Colour, EightToSixteenBitRule) {
  struct Case {
    A_u_char in;
    A_u_short out;
  } cases[] = {{0, 0}, {1, 129}, {128, 16448}, {254, 32640}, {255, 32768}};
  for (auto c : cases) EXPECT_EQ(qz::convert8To16(c.in), c.out) << int(c.in);
  EXPECT_EQ(qz::convert8To16(PF_Pixel8{255, 255, 255, 255}), (PF_Pixel16{32768, 32768, 32768, 32768}));
  EXPECT_EQ(qz::convert8To16(PF_Pixel8{255, 0, 0, 0}), (PF_Pixel16{32768, 0, 0, 0}));
}

}  // namespace
