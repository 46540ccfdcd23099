// The render command line and preset files read into requests, before any
// file or plug-in is touched.
#include <iostream>
#include <sstream>

#include "cli/args/command_line.h"
#include "cli/chain.h"
#include "cli/effects/preset.h"
#include "cli/error.h"
#include "tests/cli/error_of.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;

using qz::clitest::errorOf;

// The chain as "A[k=v,k=v] B[...]", presets marked with '@'.
std::string chainText(const RenderArgs& r) {
  std::string s;
  for (const ChainLink& c : r.chain) {
    // A link that stands for a preset shows only the settings given after it: --preset p.json
    // --set 4=7 becomes @p.json[4=7], since parsing the command line does not open the preset
    // file.
    s += (s.empty() ? "" : " ") + (c.standsForPreset() ? "@" + c.preset : c.effect) + "[";
    for (std::size_t i = 0; i < c.settings.size(); ++i) s += (i ? "," : "") + c.settings[i].key + "=" + c.settings[i].value;
    s += "]";
  }
  return s;
}

TEST(RenderArgs, SettingsBelongToTheEffectBeforeThem) {
  struct Case {
    std::vector<std::string> args;
    const char* chain;
  };
  // A positional effect opens the chain even where --set stands before it, so the second case
  // still gives Scroll[1=2]. With --effect or --preset, a setting joins the link named last before
  // it. In --set=1=2 only the first equals sign ends the option's name; the rest is its KEY=VALUE.
  const Case cases[] = {
      {{"Scroll", "in.png", "out.png", "--set", "1=2", "--set", "loop=on"}, "Scroll[1=2,loop=on]"},
      {{"--set", "1=2", "Scroll", "in.png", "out.png"}, "Scroll[1=2]"},
      {{"in.png", "out.png", "--effect", "Smoothing", "--effect", "Keying", "--set", "2=on", "--set", "3=#00ff00"},
       "Smoothing[] Keying[2=on,3=#00ff00]"},
      {{"Scroll", "in.png", "out.png", "--set=1=2", "--effect=Keying", "--set", "2=on"}, "Scroll[1=2] Keying[2=on]"},
      {{"in.png", "out.png", "--preset", "p.json", "--set", "4=7", "--effect", "Scroll"}, "@p.json[4=7] Scroll[]"},
      {{"in.png", "out.png", "--effect", "Scroll", "--preset", "p.json"}, "Scroll[] @p.json[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(chainText(parseRenderArgs(c.args)), c.chain) << c.args[0];
  // After -- nothing is read as an option, so a file name may begin with a dash.
  const RenderArgs r = parseRenderArgs({"--effect", "Scroll", "--", "-in.png", "out.png"});
  EXPECT_EQ(r.input, "-in.png");
  EXPECT_EQ(r.output, "out.png");
}

TEST(RenderArgs, OptionsAndTheirValues) {
  const RenderArgs r = parseRenderArgs({"Keying", "a.####.png", "b.####.tif", "--frames", "1-9x2", "--jobs", "3",
                                        "--depth", "16", "--legacy", "--keep-going", "--skip-existing", "--quiet"});
  EXPECT_EQ(r.input, "a.####.png");
  EXPECT_EQ(r.output, "b.####.tif");
  EXPECT_EQ(r.frames, "1-9x2");
  EXPECT_EQ(r.jobs, 3);
  EXPECT_EQ(r.depth, 16);
  EXPECT_TRUE(r.legacy && r.keepGoing && r.skipExisting && r.quiet);
  // A bare --depth is the input file's; the value is never mistaken for a file.
  const RenderArgs bare = parseRenderArgs({"Scroll", "in.png", "out.png", "--depth"});
  EXPECT_FALSE(bare.depth);
  // With 8 right behind it, the option takes that as its value and still leaves three positional
  // arguments for the effect and the files.
  EXPECT_EQ(parseRenderArgs({"Scroll", "--depth", "8", "in.png", "out.png"}).depth, 8);
  const RenderArgs defaults = parseRenderArgs({"Scroll", "in.png", "out.png"});
  // Zero stands for --jobs not being given. A 0 written by the user is refused, as
  // MistakesAreNamed checks with its range of 1 to 1024.
  EXPECT_EQ(defaults.jobs, 0);
  EXPECT_FALSE(defaults.frames);
  EXPECT_FALSE(defaults.skipExisting);
  // With --help, the absence of INPUT and OUTPUT is no error.
  EXPECT_TRUE(readCommandLine({"render", "--help"}).help);
}

TEST(RenderArgs, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Two positional arguments are taken as INPUT and OUTPUT, so Scroll with in.png is reported as
  // lacking an effect, not a file; one or four are a wrong count. A --set in front of --effect has
  // no link to join, because no effect was given by position.
  const Case cases[] = {
      {{"in.png", "out.png"}, "needs an effect"},
      {{"in.png", "out.png", "--set", "1=2", "--effect", "Scroll"}, "comes before any effect"},
      {{"Scroll", "in.png"}, "needs an effect"},
      {{"in.png"}, "INPUT and OUTPUT"},
      {{"Scroll", "a", "b", "c"}, "INPUT and OUTPUT"},
      {{"Scroll", "in.png", "out.png", "--effect"}, "--effect needs a value"},
      {{"Scroll", "in.png", "out.png", "--jobs", "0"}, "1 to 1024"},
      {{"Scroll", "in.png", "out.png", "--jobs", "many"}, "1 to 1024"},
      {{"Scroll", "in.png", "out.png", "--depth", "12"}, "8, 16 or 32, not '12'"},
      {{"Scroll", "in.png", "out.png", "--legacy=yes"}, "takes no value"},
      {{"Scroll", "in.png", "out.png", "--wobble"}, "unknown option --wobble"},
  };
  for (const Case& c : cases) {
    // errorOf gives "(no error)" when nothing is thrown, so a mistake that is let through fails
    // the search below.
    const std::string error = errorOf([&] { parseRenderArgs(c.args); });
    EXPECT_NE(error.find(c.says), std::string::npos) << c.says << ": " << error;
  }
}

TEST(Presets, ReadOneEffectOrAChain) {
  // Values become the text that --set would hold: [0, 255, 0] turns into 0,255,0 and false into
  // off. The settings are expected in the order of the file, with the Japanese key first, so a
  // reader that sorted the keys would fail.
  const auto one = parsePreset(R"({"effect": "Keying", "settings": {"許容値": 12, "2": "on", "3": [0, 255, 0], "4": 0.25, "5": false}})", "k.json");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].effect, "Keying");
  EXPECT_EQ(one[0].preset, "k.json");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"許容値", "12"}, {"2", "on"}, {"3", "0,255,0"}, {"4", "0.25"}, {"5", "off"}};
  ASSERT_EQ(one[0].settings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(one[0].settings[i].key, expected[i].first);
    EXPECT_EQ(one[0].settings[i].value, expected[i].second);
    // Each setting carries the name of the preset it came from; one given with --set has an empty
    // name instead, as ReadFromStandardInput checks.
    EXPECT_EQ(one[0].settings[i].preset, "k.json");
  }
  const auto chain = parsePreset(R"([{"effect": "Smoothing"}, {"effect": "Scroll", "settings": {"shiftX": -3}}])", "c.json");
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].effect, "Smoothing");
  EXPECT_TRUE(chain[0].settings.empty());
  EXPECT_EQ(chain[1].settings.at(0).value, "-3");
}

TEST(Presets, MistakesNameTheFileAndWhereInIt) {
  struct Case {
    const char* text;
    const char* says;
  };
  // For a mistake inside an array the message gives the entry, counted from 1; for a lone object
  // it gives none. A preset may leave out "format", but if present it must be a whole number: 2 is
  // refused as too new, while "1" in quotes and -1 are refused for their form.
  const Case cases[] = {
      {"", "p.json is not valid JSON"},
      {"{\"effect\": \"Keying\",}", "p.json is not valid JSON"},
      {"[]", "p.json names no effect"},
      {"42", "p.json: expects an object"},
      {"{\"settings\": {}}", "p.json: \"effect\" must name an effect"},
      {"[{\"effect\": \"A\"}, {\"effect\": 3}]", "p.json (entry 2): \"effect\" must name"},
      {"{\"effect\": \"Keying\", \"setings\": {}}", "effect Keying: unknown member 'setings'"},
      {"{\"effect\": \"Keying\", \"settings\": [1]}", "\"settings\" must be an object"},
      {"{\"effect\": \"Keying\", \"settings\": {\"2\": null}}", "p.json: effect Keying, key '2': expects"},
      {"{\"effect\": \"Keying\", \"settings\": {\"3\": [1, 2]}}", "key '3': expects"},
      {"{\"effect\": \"Keying\", \"settings\": {\"3\": {\"r\": 1}}}", "key '3': expects"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", "deeper"},
      {"{\"format\": 2, \"effect\": \"QZ_Keying_01_\"}", "p.json: format 2 comes from a newer qzfx; this one reads up to 1"},
      {"{\"format\": \"1\", \"effect\": \"QZ_Keying_01_\"}", "p.json: \"format\" must be a whole number"},
      {"[{\"format\": 1, \"effect\": \"A\"}, {\"format\": -1, \"effect\": \"B\"}]", "(entry 2): \"format\" must be"},
  };
  for (const Case& c : cases) {
    const std::string error = errorOf([&] { parsePreset(c.text, "p.json"); });
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    // Neither the preset's text nor the JSON parser's message may bring in a line break, because
    // the program reports an error on a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// What presetText writes reads back as the same keys and values, whatever
// they hold: '=', Japanese text, quotes; a chain as an array, one effect as an object.
TEST(Presets, WrittenAndReadBackTheSame) {
  ParamValue on, colour, number, entry;
  // Only the member that fits the parameter's kind is set in each value. A colour holds four parts
  // but is written with three: 40, 220 and 90 become #28dc5a, and the leading 255 does not appear.
  on.on = true, colour.colour = {255, 40, 220, 90}, number.number = 0.1, entry.entry = 2;
  const std::vector<PresetEffect> written{
      {"QZ_Keying_01_", {{"a=b", ParamKind::Checkbox, on}, {"透過色0/透過基準色", ParamKind::Colour, colour}}},
      {"QZ_Blur_01_", {{"1", ParamKind::FloatSlider, number}, {"say \"2\"", ParamKind::Popup, entry}}}};
  const Chain back = parsePreset(presetText(written), "p.json");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].effect, "QZ_Keying_01_");
  EXPECT_EQ(back[1].effect, "QZ_Blur_01_");
  const std::vector<std::pair<std::string, std::string>> expected[] = {{{"a=b", "on"}, {"透過色0/透過基準色", "#28dc5a"}},
                                                                        {{"1", "0.1"}, {"say \"2\"", "2"}}};
  for (std::size_t e = 0; e < 2; ++e) {
    ASSERT_EQ(back[e].settings.size(), expected[e].size());
    for (std::size_t i = 0; i < expected[e].size(); ++i) {
      EXPECT_EQ(back[e].settings[i].key, expected[e][i].first);
      EXPECT_EQ(back[e].settings[i].value, expected[e][i].second);
    }
  }
  // A list of one effect is written as a bare object instead of an array, and parsePreset still
  // returns it as a chain with one link.
  const std::string one = presetText({written[1]});
  EXPECT_EQ(one.rfind("{\n  \"format\": 1,\n  \"effect\": \"QZ_Blur_01_\",", 0), 0u) << one;
  EXPECT_EQ(parsePreset(one, "one.json").size(), 1u);
}

// "--preset -" reads the preset from standard input, as a farm job's tasks do.
TEST(Presets, ReadFromStandardInput) {
  std::istringstream text(R"({"format": 1, "effect": "QZ_Scroll_01_", "settings": {"1": 4}})");
  std::streambuf* const kept = std::cin.rdbuf(text.rdbuf());
  Chain chain;
  const std::string error = errorOf([&] { chain = readPresets({presetLink("-", {"2=1"})}); });
  // The old buffer goes back before the assertions, since a failed ASSERT_EQ leaves the test at
  // once, and before text is destroyed, or std::cin would be left pointing at a dead buffer.
  // errorOf hands back a thrown error as text, so control still gets here.
  std::cin.rdbuf(kept);
  EXPECT_EQ(error, "(no error)");
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].effect, "QZ_Scroll_01_");
  EXPECT_EQ(chain[0].preset, "(standard input)");
  // The preset's own 1=4 comes first and the 2=1 given with the link after it.
  ASSERT_EQ(chain[0].settings.size(), 2u);
  EXPECT_EQ(chain[0].settings[0].key, "1");
  EXPECT_EQ(chain[0].settings[1].preset, "");  // the --set after it
}

TEST(Presets, ChainPutsEachPresetWhereItStands) {
  EXPECT_NE(errorOf([] { readPresets({presetLink("/no/such/preset.json")}); }).find("cannot read preset /no/such/preset.json"),
            std::string::npos);
  // A link that names an effect needs no file: readPresets keeps it in place and splits its texts
  // into key and value. A text without an equals sign is refused at this step, as the last check
  // shows.
  const auto chain = readPresets({effectLink("Scroll", {"shiftX=2", "loop=on"})});
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].settings.at(1).key, "loop");
  EXPECT_EQ(chain[0].settings.at(1).value, "on");
  EXPECT_NE(errorOf([] { readPresets({effectLink("Scroll", {"shiftX"})}); }).find("KEY=VALUE"), std::string::npos);
}

}  // namespace
