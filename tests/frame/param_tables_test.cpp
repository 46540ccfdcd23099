// The twelve parameter tables in both languages, and the descriptions the build
// made of them. The checks of frame/param_checks.h (the build refuses a table
// that fails them) are shown to catch each fault on tables made to have it,
// then run over every effect's table; every built plug-in's description is
// compared with the table it was made from, entry by entry.
#include <string>
#include <tuple>
#include <vector>

#include "effects/bandingreducer/bandingreducer.h"
#include "effects/blur/blur.h"
#include "effects/colorchange/colorchange.h"
#include "effects/custommask/custommask.h"
#include "effects/diffusion/diffusion.h"
#include "effects/expandregion/expandregion.h"
#include "effects/gradation/gradation.h"
#include "effects/keying/keying.h"
#include "effects/noisecut/noisecut.h"
#include "effects/pseudoshading/pseudoshading.h"
#include "effects/scroll/scroll.h"
#include "effects/smoothing/smoothing.h"
#include "frame/param_checks.h"
#include "frame/pipeline.h"
#include "host/text.h"
#include "tests/support/test_support.h"

namespace {

using Effects = std::tuple<qz::BandingReducer, qz::Blur, qz::ColorChange, qz::CustomMask, qz::Diffusion,
                           qz::ExpandRegion, qz::Gradation, qz::Keying, qz::NoiseCut, qz::PseudoShading, qz::Scroll,
                           qz::Smoothing>;

// Calls f once per tuple element, in the order listed, because a fold over the comma runs left to
// right. The element is passed by value, so a generic lambda gets the plain effect type from
// decltype of its argument.
template <class F>
void forEachEffect(F f) {
  std::apply([&](auto... effect) { (f(effect), ...); }, Effects{});
}

// "Keying" for "QZ_Keying_01_".
std::string shortName(std::string_view matchName) {
  // Without its first three characters the name is "Keying_01_", ten long. The search for an
  // underscore starts at index 8, which steps over the one at the end and finds the one at 6,
  // leaving "Keying". Started from the end it would give "Keying_01". The name needs at least two
  // characters after the prefix, or size() - 2 wraps round.
  matchName.remove_prefix(3);
  return std::string(matchName.substr(0, matchName.rfind('_', matchName.size() - 2)));
}

// Table names are Shift-JIS, while the literals here and the descriptions are UTF-8, so the
// Japanese side has to be converted before it is compared.
std::string utf8(std::string_view sjisBytes) { return qz::host::utf8FromSjis(sjisBytes); }

// The joined text is split first and each entry converted by itself. Pass sjis as false for
// English entries, which are taken as they are.
std::vector<std::string> utf8Entries(const char* joined, bool sjis) {
  std::vector<std::string> out;
  for (auto e : qz::popupEntries(joined)) out.push_back(sjis ? utf8(e) : std::string(e));
  return out;
}

// Somewhere for the test tables' entries to point. An index given to slot must be 0 to 3.
struct Record {
  double value[4];
};
using Table = qz::ParamTable<Record>;

qz::Field slot(int i) { return qz::field(&Record::value, i); }

// A small table without faults, and the same with one fault each.
Table goodTable() {
  // Each about follows the entry it describes. The group end has none and the table must still
  // pass, so a closing entry needs no sentence.
  Table t;
  t.groupStart(qz::names(qz::sjis("変更色"), "Change colour"))
      .about("組。", "A pair.")
      .floatSlider(qz::names(qz::sjis("許容値"), "Tolerance (%)"), {0, 100}, {0, 100}, 0, slot(0))
      .about("許容値。", "The tolerance.")
      .popup(qz::names(qz::sjis("効果"), "Blend mode"), "A|B", "Normal|Multiply", 1, slot(1))
      .about("合成。", "The blend.")
      .groupEnd();
  return t;
}

TEST(ParamTables, TheChecksFindEachFault) {
  // Shows that the checks accept a sound table. Checks that complained about everything could
  // otherwise pass the cases below.
  ASSERT_TRUE(qz::tableProblems(goodTable()).empty());
  // Static, so the pointers that c_str() hands to the tables stay valid for the whole test.
  static constexpr auto kTwoJapanese = qz::sjis("通常|乗算");
  // The numbered name near the end is exactly 31 bytes as a pattern. Only with 1234 in place of %d
  // does it reach 33, so the length has to be measured after the number is put in.
  struct Case {
    const char* what;
    Table table;
    // A fragment of the expected message, not all of it. Entry numbers in messages count from 1,
    // and group starts count too, which is why the two sliders around a group start are 1 and 3.
    const char* says;
  } cases[] = {
      {"an English name past 31 bytes",
       Table().floatSlider(qz::names(qz::sjis("許容値"), "Tolerance of the colour match (%)"), {0, 1}, {0, 1}, 0, slot(0))
           .about("a", "b"),
       "longer than 31 bytes"},
      {"an English name that is not ASCII",
       Table().floatSlider(qz::names(qz::sjis("許容値"), "Toleranz (\xC2\xB1%)"), {0, 1}, {0, 1}, 0, slot(0)).about("a", "b"),
       "not printable ASCII"},
      {"no English name", Table().floatSlider(qz::names(qz::sjis("許容値"), ""), {0, 1}, {0, 1}, 0, slot(0)).about("a", "b"),
       "is empty"},
      {"an ASCII name with another English",
       Table().floatSlider(qz::names(qz::sjis("range"), "Range (px)"), {0, 1}, {0, 1}, 0, slot(0)).about("a", "b"),
       "its English is the same"},
      {"no sentence", Table().floatSlider(qz::names(qz::sjis("許容値"), "Tolerance"), {0, 1}, {0, 1}, 0, slot(0)),
       "says nothing"},
      {"an English sentence missing",
       Table().floatSlider(qz::names(qz::sjis("許容値"), "Tolerance"), {0, 1}, {0, 1}, 0, slot(0)).about("a", ""),
       "says nothing"},
      {"popups of two lengths",
       Table().popup(qz::names(qz::sjis("効果"), "Mode"), kTwoJapanese.c_str(), "Normal|Multiply|Screen", 1, slot(0))
           .about("a", "b"),
       "2 Japanese entries but 3 English"},
      {"a popup entry that is not ASCII",
       Table().popup(qz::names(qz::sjis("効果"), "Mode"), kTwoJapanese.c_str(), "Normal|Multipli\xC3\xA9", 1, slot(0))
           .about("a", "b"),
       "is empty or not printable ASCII"},
      {"two popup entries alike in English only",
       Table().popup(qz::names(qz::sjis("効果"), "Mode"), kTwoJapanese.c_str(), "Normal|Normal", 1, slot(0))
           .about("a", "b"),
       "popup entries 1 and 2"},
      {"two names alike in English only",
       Table().floatSlider(qz::names(qz::sjis("範囲"), "Range"), {0, 1}, {0, 1}, 0, slot(0)).about("a", "b")
           .floatSlider(qz::names(qz::sjis("距離"), "Range"), {0, 1}, {0, 1}, 0, slot(1)).about("a", "b"),
       "entries 1 and 2 are named alike in one language only"},
      {"one name with two Englishes",
       Table().floatSlider(qz::names(qz::sjis("範囲"), "Range"), {0, 1}, {0, 1}, 0, slot(0)).about("a", "b")
           .groupStart(qz::names(qz::sjis("設定"), "Settings")).about("a", "b")
           .floatSlider(qz::names(qz::sjis("範囲"), "Reach"), {0, 1}, {0, 1}, 0, slot(1)).about("a", "b")
           .groupEnd(),
       "entries 1 and 3 are named alike in one language only"},
      {"a numbered English name past 31 bytes",
       Table().groupStart(qz::numberedNames(qz::sjis("変更色%d"), "Colour change slot number %d on", 1234)).about("a", "b")
           .groupEnd(),
       "longer than 31 bytes"},
  };
  for (const auto& c : cases) {
    const auto problems = qz::tableProblems(c.table);
    // Has to stop the test here, since front() below must not be called on an empty list.
    ASSERT_FALSE(problems.empty()) << c.what << ": no fault found";
    bool found = false;
    // A table may draw several messages, and one of them containing the fragment is enough.
    for (const auto& p : problems) found = found || p.find(c.says) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": " << problems.front();
  }
}

TEST(ParamTables, EveryEffectsTableHoldsBothLanguages) {
  forEachEffect([](auto effect) {
    using Effect = decltype(effect);
    // ADD_FAILURE does not return, so one run lists the problems of all the tables.
    for (const auto& problem : qz::tableProblems(qz::tableOf<Effect>())) ADD_FAILURE() << Effect::name << ": " << problem;
  });
}

TEST(ParamTables, NumberedNamesKeepTheirNumberInBothLanguages) {
  const auto t = qz::tableOf<qz::Keying>();
  EXPECT_EQ(utf8(qz::nameText(t[0].names.japanese)), "透過色0");
  EXPECT_EQ(qz::nameText(t[0].names.english), "Key colour 0");
  // Numbers start at 0, and number 15 sits at index 75, five entries per number. Adding or
  // removing an entry before it moves this index.
  EXPECT_EQ(utf8(qz::nameText(t[75].names.japanese)), "透過色15");
  EXPECT_EQ(qz::nameText(t[75].names.english), "Key colour 15");
  const auto s = qz::tableOf<qz::PseudoShading>();
  EXPECT_EQ(utf8(qz::nameText(s[4].names.japanese)), "主線の色4");
  EXPECT_EQ(qz::nameText(s[4].names.english), "Line colour 4");
}

TEST(ParamTables, EveryDescriptionIsTheTableItWasMadeFrom) {
  forEachEffect([](auto effect) {
    using Effect = decltype(effect);
    const auto table = qz::tableOf<Effect>();
    // The plug-in is looked up by its short name, "Keying" for example, while the description must
    // carry the full match name.
    const auto plugin = qz::test::plugin(shortName(Effect::name));
    const auto& d = plugin->paramDescription();
    EXPECT_EQ(d.effect, Effect::name);
    // The loop indexes both lists with i, so a difference in length has to end the comparison. It
    // leaves only this lambda call, and the remaining effects are still compared.
    ASSERT_EQ(d.params.size(), table.size()) << Effect::name;
    // The groups open at this point, innermost last, as entry numbers counted from 1. That leaves
    // 0 free to mean no group.
    std::vector<int> open;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const qz::ParamEntry& e = table[i];
      const auto& p = d.params[i];
      const std::string where = std::string(Effect::name) + " entry " + std::to_string(i + 1);
      EXPECT_EQ(p.index, static_cast<int>(i) + 1) << where;
      EXPECT_EQ(p.kind, e.kind) << where;
      // Compared before the stack changes, so a group start belongs to the group around it and a
      // group end to the group it closes. For start, slider, popup, end the expected values are 0,
      // 1, 1, 1.
      EXPECT_EQ(p.group, open.empty() ? 0 : open.back()) << where;
      if (e.kind == PF_Param_GROUP_START) open.push_back(static_cast<int>(i) + 1);
      if (e.kind == PF_Param_GROUP_END) {
        // Needs a start before each end, because pop_back on an empty vector is undefined.
        open.pop_back();
        // A group end is compared by index, kind and group alone.
        continue;
      }
      EXPECT_EQ(p.name.ja, utf8(qz::nameText(e.names.japanese))) << where;
      EXPECT_EQ(p.name.en, qz::nameText(e.names.english)) << where;
      // Unlike the name, the Japanese sentence is compared without conversion.
      EXPECT_EQ(p.about.ja, e.aboutJapanese) << where;
      EXPECT_EQ(p.about.en, e.aboutEnglish) << where;
      switch (e.kind) {
        case PF_Param_SLIDER:
        case PF_Param_FLOAT_SLIDER:
          EXPECT_EQ(p.validMin, e.valid.min) << where;
          EXPECT_EQ(p.validMax, e.valid.max) << where;
          EXPECT_EQ(p.sliderMin, e.slider.min) << where;
          EXPECT_EQ(p.sliderMax, e.slider.max) << where;
          EXPECT_EQ(p.dflt, e.dflt) << where;
          break;
        case PF_Param_CHECKBOX:
          // A checkbox keeps its label in the same two members in which a popup keeps its joined
          // entries, so what text means depends on the kind.
          EXPECT_EQ(p.label.ja, utf8(e.text)) << where;
          EXPECT_EQ(p.label.en, e.englishText) << where;
          EXPECT_EQ(p.dflt, e.dflt) << where;
          break;
        case PF_Param_COLOR:
          EXPECT_EQ(p.colour, e.colour) << where;
          break;
        case PF_Param_POPUP:
          // Compared as lists, so the number of entries and their order must match as well as the
          // words.
          EXPECT_EQ(p.entriesJa, utf8Entries(e.text, true)) << where;
          EXPECT_EQ(p.entriesEn, utf8Entries(e.englishText, false)) << where;
          EXPECT_EQ(p.dflt, e.dflt) << where;
          break;
        // Group starts arrive here, with nothing to compare beyond the fields above.
        default: break;
      }
    }
  });
}

}  // namespace
