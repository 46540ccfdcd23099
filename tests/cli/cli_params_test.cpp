/*
 * Checks how an effect's parameters are described, found by key, read from text and set on the
 * effect. Most tests open the probe effect, list its parameters with describeParams, and hand that
 * list to resolveKey and the entry it finds to parseValue. Two tests build their entries by hand,
 * for names that repeat and for bounds that a 32-bit float cannot hold exactly. The last one goes
 * the whole way: it applies settings, renders, and reads back the values the effect received.
 * Errors are checked by their text, which errorOf hands over.
 */
#include <cstring>

#include "cli/effects/param_info.h"
#include "cli/effects/param_keys.h"
#include "cli/effects/param_values.h"
#include "cli/error.h"
#include "tests/cli/error_of.h"
#include "tests/probe/probe.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;

// Makes and sets up an instance of its own for each caller, who owns it, so no test works on an
// instance that another has changed.
std::unique_ptr<qz::host::EffectInstance> openProbe() {
  auto effect = std::make_unique<qz::host::EffectInstance>(qz::test::testPlugin("QZ_Probe"));
  effect->setUp();
  return effect;
}

using qz::clitest::errorOf;

TEST(Params, DescribedInUtf8WithGroupsRangesAndDefaults) {
  const auto effect = openProbe();
  const auto params = describeParams(*effect);
  struct Row {
    int index;
    const char *group, *name, *kind, *range, *dflt;
  };
  // Indices start at 1. The line that opens a group has an empty group itself, while the line that
  // ends it still carries the group's name and has no name of its own. Popup entries count from 1
  // too, so a default of 2 is shown with the text of the second entry.
  const Row rows[] = {
      {1, "", "count", "slider", "-5 .. 5", "2"},
      {2, "", "変更色7", "group", "", ""},
      {3, "変更色7", "許容値", "float slider", "0 .. 100", "12.5"},
      {4, "変更色7", "実行", "checkbox", "on/off (Enable)", "on"},
      {5, "変更色7", "効果", "popup", "1=通常 2=乗算 3=スクリーン", "2 (乗算)"},
      {6, "変更色7", "quality", "popup", "1=Low 2=High", "1 (Low)"},
      {7, "変更色7", "マスク色", "colour", "#rrggbb or r,g,b", "#0a80ff"},
      {8, "変更色7", "", "group end", "", ""},
      {9, "", "unread", "checkbox", "on/off (Enable)", "off"},
      {10, "", "slot", "colour", "#rrggbb or r,g,b", "#01fe00"},
  };
  // Stops the test on a different count, since the loop below indexes rows by the position in
  // params.
  ASSERT_EQ(params.size(), std::size(rows));
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ParamInfo& p = params[i];
    const Row& r = rows[i];
    EXPECT_EQ(p.index, r.index);
    EXPECT_EQ(p.group, r.group) << r.index;
    EXPECT_EQ(p.name, r.name) << r.index;
    EXPECT_STREQ(kindName(p.kind), r.kind) << r.index;
    EXPECT_EQ(rangeText(p), r.range) << r.index;
    EXPECT_EQ(defaultText(p), r.dflt) << r.index;
  }
}

TEST(Params, KeysNameOneParameter) {
  const auto effect = openProbe();
  const auto params = describeParams(*effect);
  struct Case {
    const char* key;
    int index;
  };
  // A key may be an index, a name in any letter case, or group/name. "10" is read as a whole
  // number and finds slot, not count.
  for (const Case c : {Case{"1", 1}, {"count", 1}, {"COUNT", 1}, {"許容値", 3}, {"変更色7/許容値", 3}, {"効果", 5},
                       {"Quality", 6}, {"10", 10}, {"slot", 10}})
    EXPECT_EQ(resolveKey(params, c.key).index, c.index) << c.key;

  struct Bad {
    const char* key;
    const char* says;
  };
  // Groups can be hit by index, which gives an error that says what they are, but not by name: the
  // group's own name is an unknown parameter. The list offered for an unknown key holds the
  // parameters that take a value, with their indices, and leaves out both group lines.
  for (const Bad c : {Bad{"2", "is a group"}, {"8", "is a group end"}, {"0", "no parameter 0"}, {"11", "from 1 to 10"},
                      {"変更色7", "unknown parameter"}, {"nothing", "count (1), 許容値 (3), 実行 (4), 効果 (5), quality (6), "
                                                                   "マスク色 (7), unread (9), slot (10)"}}) {
    const std::string message = errorOf([&] { resolveKey(params, c.key); });
    EXPECT_NE(message.find(c.says), std::string::npos) << c.key << ": " << message;
  }
}

// An effect whose names repeat in two groups, as several real ones do.
std::vector<ParamInfo> repeatingNames() {
  auto param = [](int index, ParamKind kind, std::string group, std::string name) {
    ParamInfo p;
    p.index = index, p.kind = kind, p.group = std::move(group), p.name = std::move(name);
    p.min = 0, p.max = 10;
    return p;
  };
  // Laid out as describeParams lays out the probe: an opening line outside the group, its members
  // and its end inside. The last two differ in letter case alone and stand in no group.
  return {param(1, ParamKind::Group, "", "シェード設定"),   param(2, ParamKind::FloatSlider, "シェード設定", "範囲"),
          param(3, ParamKind::GroupEnd, "シェード設定", ""), param(4, ParamKind::Group, "", "ハイライト設定"),
          param(5, ParamKind::FloatSlider, "ハイライト設定", "範囲"), param(6, ParamKind::GroupEnd, "ハイライト設定", ""),
          param(7, ParamKind::Slider, "", "Range"),          param(8, ParamKind::Slider, "", "range")};
}

TEST(Params, RepeatedNamesNeedTheirGroup) {
  const auto params = repeatingNames();
  EXPECT_EQ(resolveKey(params, "シェード設定/範囲").index, 2);
  EXPECT_EQ(resolveKey(params, "ハイライト設定/範囲").index, 5);
  EXPECT_EQ(resolveKey(params, "range").index, 8);  // an exact match beats one without case
  EXPECT_EQ(resolveKey(params, "Range").index, 7);
  EXPECT_EQ(errorOf([&] { resolveKey(params, "範囲"); }),
            "parameter name '範囲' is ambiguous: it may be シェード設定/範囲 (2), ハイライト設定/範囲 (5)");
  // No exact match exists here, so the search without case finds both names and cannot choose
  // between them.
  EXPECT_EQ(errorOf([&] { resolveKey(params, "RANGE"); }),
            "parameter name 'RANGE' is ambiguous: it may be Range (7), range (8)");
  // keyOf gives a key that resolveKey takes back to the same entry, adding the group when the name
  // alone is not enough. The vector counts from 0, so params[1] is the parameter with index 2.
  // "Range" needs no group, because its exact spelling already tells it from "range".
  EXPECT_EQ(keyOf(params, params[1]), "シェード設定/範囲");
  EXPECT_EQ(keyOf(params, params[6]), "Range");
}

TEST(Params, ValuesAreReadPerKindAndCheckedAgainstTheRange) {
  const auto effect = openProbe();
  const auto params = describeParams(*effect);
  struct Case {
    const char* key;
    const char* text;
    double number;  // sliders, checkboxes (0/1), popups
  };
  // A slider for whole numbers takes "5.0", because the value is whole, and ignores the spaces
  // around it. Checkbox words and popup texts match in any letter case, and a popup also takes the
  // number of its entry.
  const Case good[] = {
      {"count", "3", 3},       {"count", "-5", -5},    {"count", "+4", 4},      {"count", " 5.0 ", 5},
      {"許容値", "12.25", 12.25}, {"許容値", "0", 0},     {"許容値", "100", 100},  {"許容値", "1e1", 10},
      {"実行", "on", 1},        {"実行", "OFF", 0},     {"実行", "1", 1},        {"実行", "0", 0},
      {"実行", "true", 1},      {"実行", "False", 0},   {"効果", "1", 1},        {"効果", "3", 3},
      {"効果", "乗算", 2},      {"quality", "high", 2}, {"quality", "Low", 1},
  };
  for (const Case& c : good) {
    const ParamInfo& p = resolveKey(params, c.key);
    const ParamValue v = parseValue(p, c.text);
    // Which field of the value is filled depends on the kind, so this brings them all to one
    // double: on becomes 1 or 0, and a popup gives its entry number.
    const double got = p.kind == ParamKind::Checkbox ? v.on : p.kind == ParamKind::Popup ? v.entry : v.number;
    EXPECT_EQ(got, c.number) << c.key << "=" << c.text;
  }

  struct Bad {
    const char* key;
    const char* text;
    const char* says;
  };
  // Text that is no finite number, such as "nan" or the overflowing "1e400", is reported as a
  // wrong kind of value and not as one out of range. "12,5" is refused rather than read as 12. A
  // colour needs exactly six hex digits or three channels.
  const Bad bad[] = {
      {"count", "2.5", "whole number -5 .. 5"},  {"count", "6", "outside the valid range -5 .. 5"},
      {"count", "-6", "-5 .. 5"},                {"count", "abc", "whole number"},
      {"count", "", "whole number"},             {"count", "nan", "whole number"},
      {"count", "1e400", "whole number"},        {"許容値", "100.01", "outside the valid range 0 .. 100"},
      {"許容値", "-0.1", "0 .. 100"},             {"許容値", "12,5", "expects a number"},
      {"実行", "yes", "on/off, 1/0 or true/false"}, {"効果", "4", "outside the valid range 1 .. 3"},
      {"効果", "0", "1 .. 3"},                    {"効果", "normal", "1=通常 2=乗算 3=スクリーン"},
      {"マスク色", "256,0,0", "channel 256 is outside the valid range 0 .. 255"},
      {"マスク色", "-1,0,0", "0 .. 255"},          {"マスク色", "#12345", "#rrggbb or r,g,b"},
      {"マスク色", "#1234567", "#rrggbb"},         {"マスク色", "#12345g", "#rrggbb"},
      {"マスク色", "1,2", "r,g,b"},                {"マスク色", "1,2,3,4", "r,g,b"},
  };
  for (const Bad& c : bad) {
    const ParamInfo& p = resolveKey(params, c.key);
    const std::string message = errorOf([&] { parseValue(p, c.text); });
    EXPECT_NE(message.find(c.says), std::string::npos) << c.key << "=" << c.text << ": " << message;
    // Whatever the mistake, the message must name the parameter, as one command can carry many
    // settings.
    EXPECT_NE(message.find(p.name), std::string::npos) << message;
  }

  struct Colour {
    const char* text;
    PF_Pixel8 colour;
  };
  // PF_Pixel8 holds alpha first, then red, green and blue. The text gives no alpha, so 255 is
  // filled in: #FF8000 becomes 255, 255, 128, 0.
  for (const Colour c : {Colour{"#FF8000", {255, 255, 128, 0}}, {"#0a0B0c", {255, 10, 11, 12}}, {"1, 2 ,3", {255, 1, 2, 3}},
                         {"0,0,0", {255, 0, 0, 0}}})
    EXPECT_EQ(parseValue(resolveKey(params, "マスク色"), c.text).colour, c.colour) << c.text;
}

TEST(Params, FloatBoundsAreMetAsTyped) {
  // The host keeps float slider bounds as 32-bit floats; 0.1 typed must pass 0.1f.
  ParamInfo p;
  p.index = 1, p.kind = ParamKind::FloatSlider, p.name = "amount";
  // Widened to double, 0.1f is about 0.1000000015, so a typed 0.1 lies just below the minimum; it
  // is accepted and raised to the minimum. 0.3f is about 0.3000000119, so a typed 0.3 is inside
  // and stays as it is. 0.30001 is truly outside, and the message shows the bounds in their short
  // form.
  p.min = static_cast<double>(0.1f), p.max = static_cast<double>(0.3f);
  EXPECT_EQ(parseValue(p, "0.1").number, p.min);
  EXPECT_EQ(parseValue(p, "0.3").number, 0.3);
  EXPECT_EQ(parseValue(p, "0.2").number, 0.2);
  EXPECT_NE(errorOf([&] { parseValue(p, "0.30001"); }).find("0.1 .. 0.3"), std::string::npos);
}

TEST(Params, SettingsReachTheEffect) {
  const auto effect = openProbe();
  const auto params = describeParams(*effect);
  // Settings are applied in the order given, and the list mixes the key and value forms: plain
  // names, group/name, a popup by text and one by number.
  applySettings(*effect, params,
                {"count=-4", "許容値=33.5", "実行=off", "効果=スクリーン", "quality=2", "変更色7/マスク色=#102030",
                 "count=-3"});
  // The probe writes the record it was given into the first bytes of its output.
  qz::host::Image in(64, 2, qz::host::PixelDepth::U8), out(64, 2, qz::host::PixelDepth::U8);
  // A row of 64 pixels at 8 bits is 256 bytes. The record is copied out of row 0 alone, so it must
  // fit in that.
  ASSERT_EQ(effect->smartRender(in, out), PF_Err_NONE);
  qz::ProbeParams got;
  std::memcpy(&got, out.rowData(0), sizeof got);
  EXPECT_EQ(got.count, -3);  // the later setting wins
  EXPECT_EQ(got.tolerance, 33.5);
  EXPECT_EQ(got.apply, 0);
  EXPECT_EQ(got.mode, 3);
  EXPECT_EQ(got.quality, 2.0);
  // Hex 10, 20 and 30 are 16, 32 and 48, behind the filled-in alpha.
  EXPECT_EQ(got.c8, (PF_Pixel8{255, 16, 32, 48}));

  // A setting with no equals sign and one with an empty key get the same complaint about the form.
  // "2=1" has the right form and fails later, when its key turns out to be a group.
  EXPECT_NE(errorOf([&] { applySettings(*effect, params, {"count"}); }).find("KEY=VALUE"), std::string::npos);
  EXPECT_NE(errorOf([&] { applySettings(*effect, params, {"=3"}); }).find("KEY=VALUE"), std::string::npos);
  EXPECT_NE(errorOf([&] { applySettings(*effect, params, {"2=1"}); }).find("group"), std::string::npos);
}

}  // namespace
