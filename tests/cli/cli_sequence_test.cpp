// Frame sequences and chains rendered through the library: parallel frames,
// chains against renders in turn, presets, and every way a run can fail.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/effects/effect_chain.h"
#include "cli/effects/effect_lookup.h"
#include "cli/effects/param_keys.h"
#include "cli/effects/param_values.h"
#include "cli/effects/plugin_folder.h"
#include "cli/effects/preset.h"
#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/render/frame_render.h"
#include "tests/cli/cli_files.h"
#include "tests/probe/probe.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
namespace fs = std::filesystem;
using qz::clitest::readText;

// Sky blue (the colour the keying below removes) in patches, the rest varying
// with the frame; alpha varies too.
Picture framePicture(int frame, int w = 29, int h = 19) {
  // Patches are 4 by 3 pixels, and adding the frame number shifts which of them are sky. Pixel (0,
  // 0) is sky in frame 3 but not in frame 1, where it is red 40, green 0, blue 77.
  Picture p(w, h, FileDepth::U8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = &p.u8[(static_cast<std::size_t>(y) * w + x) * 4];
      if ((x / 4 + y / 3 + frame) % 3 == 0) {
        px[0] = 0x87, px[1] = 0xce, px[2] = 0xeb, px[3] = 255;
      } else {
        // The casts wrap modulo 256 on purpose of the pattern: frame 4 starts its blue at 308,
        // stored as 52.
        px[0] = static_cast<std::uint8_t>(x * 9 + frame * 40), px[1] = static_cast<std::uint8_t>(y * 13 + x);
        // Alpha stays between 159 and 255, so the pattern has partly transparent pixels but no
        // fully clear ones.
        px[2] = static_cast<std::uint8_t>(frame * 77 + y), px[3] = static_cast<std::uint8_t>(255 - (x * y) % 97);
      }
    }
  return p;
}

// The colour must stay equal to the sky bytes that framePicture writes, or the keying would find
// none of its patches.
const std::vector<std::string> kKeying{"2=on", "3=#87ceeb", "4=20"};

// Gives each test a folder of its own, a builder for a keying run, and two streams that catch what
// the run reports. The streams keep their text from one run to the next within a test, so a test
// that counts lines must add up its runs or clear them first.
class Sequence : public ::testing::Test {
 protected:
  qz::clitest::TempFolder folder;
  std::string file(const std::string& name) const { return (folder.path() / name).string(); }
  // Works for single-digit frames only: the three zeros are fixed text, so 10 would be named
  // .00010 and fall outside a four-digit pattern.
  void writeFrames(const std::string& pattern, std::initializer_list<int> frames) {
    for (int f : frames) writePicture(framePicture(f), file(pattern + ".000" + std::to_string(f) + ".png"));
  }
  RenderArgs keying(const std::string& in, const std::string& out, int jobs = 1) {
    RenderArgs a;
    a.chain = {effectLink("Keying", kKeying)};
    a.input = file(in), a.output = file(out), a.jobs = jobs;
    return a;
  }
  // Uses the plain line style, so the text in out and err can be compared without redraw codes.
  // The stop flag passed here is never raised.
  FrameOutcome run(const RenderArgs& a) {
    Progress p(ProgressStyle::Lines, out, err);
    return renderFiles(a, p, noStop);
  }
  // Turns a thrown CliError into its text. Another type of exception passes through and fails the
  // test, and a run that succeeds gives a text which no expected message matches.
  std::string errorOf(const RenderArgs& a) {
    try {
      run(a);
    } catch (const CliError& e) {
      return e.what();
    }
    return "(no error)";
  }
  std::ostringstream out, err;
  const std::atomic<bool> noStop{false};
};

bool hasControlCharacters(const std::string& text) {
  // The cast matters where char is signed: a byte such as 0xC3 from a UTF-8 path would otherwise
  // be negative and count as a control character. Carriage return and escape are caught, newline
  // is allowed.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; });
}

TEST_F(Sequence, OneOrTwoJobsWriteTheFilesOfSingleRenders) {
  writeFrames("in", {1, 2, 3});
  const FrameOutcome one = run(keying("in.####.png", "a.####.png", 1));
  // The two pattern notations are mixed here: %04d must find the same inputs as ####, and %d must
  // write unpadded names such as b.2.png.
  const FrameOutcome two = run(keying("in.%04d.png", "b.%d.png", 2));
  EXPECT_EQ(one.written, 3);
  EXPECT_EQ(two.written, 3);
  EXPECT_EQ(one.failed + two.failed, 0);
  for (int f = 1; f <= 3; ++f) {
    const std::string n = std::to_string(f);
    // The reference comes from the single-file call, so both job counts are compared with a path
    // that knows nothing of sequences.
    render({"Keying", file("in.000" + n + ".png"), file("single" + n + ".png"), std::nullopt, false, kKeying});
    const std::string single = readText(file("single" + n + ".png"));
    EXPECT_EQ(readText(file("a.000" + n + ".png")), single) << f;
    EXPECT_EQ(readText(file("b." + n + ".png")), single) << f;
  }
  // Guards the comparisons above: if the frames all rendered alike, a mix-up between them would go
  // unseen.
  EXPECT_NE(readText(file("a.0001.png")), readText(file("a.0002.png")));
  // Not a terminal: a plain line per frame and a summary, nothing else.
  EXPECT_FALSE(hasControlCharacters(out.str())) << out.str();
  const std::string lines = out.str();
  // Two runs share the stream, each with three frame lines and one summary: 2 * (3 + 1) = 8.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 8) << lines;
  EXPECT_NE(out.str().find("qzfx: wrote frame 2: " + file("a.0002.png") + "\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("qzfx: 3 of 3 frames written in "), std::string::npos) << out.str();
  EXPECT_EQ(err.str(), "");
}

// Four frames at once through one instance of each effect of a chain: the
// files are those of one frame at a time. (BandingReducer's dither is left
// out: it differs from render to render by design.)
TEST_F(Sequence, FourJobsWriteTheFilesOfOneJobThroughAChain) {
  // The file numbers run from 1001 to 1008 to fill the four digits of the pattern, while the
  // picture content depends on 1 to 8.
  for (int f = 1; f <= 8; ++f) writePicture(framePicture(f, 61, 43), file("in." + std::to_string(1000 + f) + ".png"));
  RenderArgs a;
  a.chain = {effectLink("Smoothing"), effectLink("NoiseCut"), effectLink("Keying", kKeying),
             effectLink("Gradation"), effectLink("Blur", {"1=3"})};
  a.input = file("in.####.png");
  for (const int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    a.depth = depth;
    // Both depths write to the same names. That is fine because each pass compares its files
    // before the next pass replaces them.
    a.output = file("one.####.png"), a.jobs = 1;
    const FrameOutcome one = run(a);
    a.output = file("four.####.png"), a.jobs = 4;
    const FrameOutcome four = run(a);
    EXPECT_EQ(one.written, 8);
    EXPECT_EQ(four.written, 8);
    // Only the one-job run has a fixed overlap. With four jobs the number depends on scheduling,
    // so it is left to the probe test below.
    EXPECT_EQ(one.rendersAtOnce, 1);
    for (int f = 1001; f <= 1008; ++f) {
      const std::string n = std::to_string(f);
      EXPECT_EQ(readText(file("four." + n + ".png")), readText(file("one." + n + ".png"))) << f;
    }
  }
}

// Frames render at once through a plug-in that declares threaded rendering
// (the threaded probe waits in each render for another to join it), and one
// at a time through one that does not (the serial probe fails a render that
// overlaps another); the files are those of one job either way (both probes
// write the same).
TEST_F(Sequence, RendersOverlapWhereThePluginDeclaresThreadedRendering) {
  // The probes are found through this variable, so it is set before the first effectLink and stays
  // in place for the whole test.
  const qz::clitest::ScopedEnv plugins("QZ_PLUGIN_PATH", QZ_TEST_PLUGIN_DIR);
  for (int f = 1; f <= 8; ++f) writePicture(framePicture(f, 64, 8), file("in." + std::to_string(1000 + f) + ".png"));
  const auto render = [&](const char* effect, int jobs, const std::string& out) {
    RenderArgs a;
    a.chain = {effectLink(effect)};
    a.input = file("in.####.png"), a.output = file(out + ".####.png"), a.jobs = jobs;
    const FrameOutcome o = run(a);
    EXPECT_EQ(o.written, 8) << effect << " " << jobs;
    EXPECT_EQ(o.failed, 0) << effect << " " << jobs;
    return o;
  };
  EXPECT_EQ(render("Probe", 1, "one").rendersAtOnce, 1);
  // Four jobs are asked for, yet the count must stay at 1: the limit comes from what the plug-in
  // declares, not from the job number.
  EXPECT_EQ(render("Probe", 4, "serial").rendersAtOnce, 1);
  // A lower bound only, since how many of the four jobs meet inside a render varies from run to
  // run.
  EXPECT_GE(render("ProbeThreaded", 4, "threaded").rendersAtOnce, 2);
  // The record the probe writes into its first row, less the kept memory it
  // found, which depends on which renders ran at once.
  const auto record = [&](const std::string& name) {
    const Picture p = readPicture(file(name));
    // The first row alone, four bytes per pixel: 64 pixels make 256 bytes.
    std::vector<std::uint8_t> bytes(p.u8.begin(), p.u8.begin() + 4 * p.width);
    // The record was laid over pixels in ARGB order and the file holds RGBA, so each byte has to
    // be looked up at its new place. Record offset 4, the alpha of pixel 1, is found at file byte
    // 4 + 3 = 7, and offset 5, its red, at byte 4.
    constexpr int kRgbaOfArgb[4] = {3, 0, 1, 2};
    // Clears the eight bytes that may rightly differ, so the rest of the row can be compared
    // whole.
    for (std::size_t o = offsetof(qz::ProbeParams, keptAtStart); o < offsetof(qz::ProbeParams, keptAtStart) + 8; ++o)
      bytes[o / 4 * 4 + static_cast<std::size_t>(kRgbaOfArgb[o % 4])] = 0;
    return bytes;
  };
  for (int f = 1001; f <= 1008; ++f) {
    const std::string n = "." + std::to_string(f) + ".png";
    EXPECT_EQ(record("serial" + n), record("one" + n)) << f;
    EXPECT_EQ(record("threaded" + n), record("one" + n)) << f;
  }
}

TEST_F(Sequence, FramesComeFromTheListOrFromTheDisk) {
  writeFrames("in", {1, 2, 3, 5});
  writePicture(framePicture(9), file("in.00010.png"));  // not a name in.####.png writes
  RenderArgs a = keying("in.####.png", "out.####.png");
  // Every second frame from 1 to 5, that is 1, 3 and 5. Frame 2 is on disk but not in the list,
  // and must be left out.
  a.frames = "1-5x2";
  EXPECT_EQ(run(a).written, 3);
  for (const char* name : {"out.0001.png", "out.0003.png", "out.0005.png"}) EXPECT_TRUE(fs::exists(file(name))) << name;
  EXPECT_FALSE(fs::exists(file("out.0002.png")));
  // With no list the frames are those found on disk, so the gap at 4 is no error and the count is
  // 1, 2, 3 and 5.
  EXPECT_EQ(run(keying("in.####.png", "all.####.png")).written, 4);
  EXPECT_TRUE(fs::exists(file("all.0005.png")));
  // The name frame 10 would get if the five-digit file had been taken for a match.
  EXPECT_FALSE(fs::exists(file("all.0010.png")));
}

// Two renders in turn go through a file between them; at 8 and 16 bits the
// file holds the render values exactly, so the chain must match to the bit.
TEST_F(Sequence, ChainEqualsRendersInTurn) {
  writePicture(framePicture(4), file("in.png"));
  const std::vector<std::string> blur{"1=2.5"};
  for (const int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    RenderArgs chain;
    chain.chain = {effectLink("Keying", kKeying), effectLink("Blur", blur)};
    chain.input = file("in.png"), chain.output = file("chain.png"), chain.depth = depth;
    run(chain);
    render({"Keying", file("in.png"), file("mid.png"), depth, false, kKeying});
    render({"Blur", file("mid.png"), file("two.png"), depth, false, blur});
    const Picture a = readPicture(file("chain.png")), b = readPicture(file("two.png"));
    // Asserted first because the depth decides which of the two sample vectors is worth comparing.
    ASSERT_EQ(a.depth, depth == 8 ? FileDepth::U8 : FileDepth::U16);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.u16, b.u16);
    // Without this check, a chain that dropped its second effect and a blur that did nothing would
    // look the same.
    const Picture keyed = readPicture(file("mid.png"));
    EXPECT_TRUE(depth == 8 ? a.u8 != keyed.u8 : a.u16 != keyed.u16) << "the blur changed nothing";
  }
}

// Every effect's defaults, written as a preset and read back, are its
// defaults, the effect named by its full name.
TEST_F(Sequence, PresetOfTheDefaultsReadsBackAsTheDefaults) {
  int effects = 0;
  for (const FoundPlugin& found : scanPlugins(pluginFolders())) {
    // The scan also returns entries that hold no plug-in; these are passed over and not counted.
    if (!found.plugin) continue;
    ++effects;
    const std::string name = found.plugin->shortName();
    SCOPED_TRACE(name);
    const auto effect = openEffect(name);
    const auto params = describeParams(*effect);
    const std::string fullName = found.plugin->pipl().matchName;
    // The round trip goes through text: defaults are written out as a preset and the parser reads
    // that text, with the file name given only as a label.
    const auto steps = parsePreset(presetText({defaultsPreset(fullName, params)}), "defaults.json");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].effect, fullName);
    std::size_t settable = 0;
    // Parameters that cannot be set have no place in a preset, so the expected number of settings
    // leaves them out.
    for (const ParamInfo& p : params) settable += p.settable() ? 1 : 0;
    ASSERT_EQ(steps[0].settings.size(), settable);
    for (const Setting& s : steps[0].settings) {
      const ParamInfo& p = resolveKey(params, s.key);
      const ParamValue v = parseValue(p, s.value);
      switch (p.kind) {
        case ParamKind::Slider:
        // Compared as floats, so digits beyond float precision that the text form drops or changes
        // do not fail the test.
        case ParamKind::FloatSlider: EXPECT_EQ(static_cast<float>(v.number), static_cast<float>(p.dflt)) << s.key; break;
        case ParamKind::Checkbox: EXPECT_EQ(v.on, p.dflt != 0) << s.key; break;
        case ParamKind::Popup: EXPECT_EQ(v.entry, static_cast<int>(p.dflt)) << s.key; break;
        case ParamKind::Colour: EXPECT_EQ(v.colour, p.colour) << s.key; break;
        // Reached when a settable parameter has a kind the switch does not know; a new kind needs
        // its own comparison here.
        default: ADD_FAILURE() << s.key;
      }
    }
  }
  // Keeps the loop from passing with nothing scanned. The number has to change whenever an effect
  // is added or removed.
  EXPECT_EQ(effects, 12);
}

TEST_F(Sequence, PresetSettingsAndALaterSetApplyInOrder) {
  writePicture(framePicture(2), file("in.png"));
  // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
  // the file closed before the preset is read. Key 4 is deliberately 90, unlike kKeying; the other
  // two values are kKeying's, with [135, 206, 235] being #87ceeb.
  std::ofstream(file("k.json")) << R"({"effect": "Keying", "settings": {"2": true, "3": [135, 206, 235], "4": 90}})";
  RenderArgs a;
  // The later 4=20 must replace the preset's 90. Applied the other way round, 90 would win and the
  // picture would differ from the reference.
  a.chain = {presetLink(file("k.json"), {"4=20"})};
  a.input = file("in.png"), a.output = file("preset.png");
  run(a);
  render({"Keying", file("in.png"), file("set.png"), std::nullopt, false, kKeying});
  EXPECT_EQ(readText(file("preset.png")), readText(file("set.png")));
}

// Presets as qzfx 0.3 wrote them (short effect names, no "format"; the
// files in presets/ are its params --json, edited) still load, and set what
// the same settings set given by --set or in today's format.
TEST_F(Sequence, PresetsOfEarlierVersionsStillLoad) {
  writePicture(framePicture(3), file("in.png"));
  const std::string presets = std::string(QZ_SOURCE_DIR) + "/tests/cli/presets/";
  struct Case {
    const char* fixture;
    Chain asSet;  // the same chain by --set
  };
  const Case cases[] = {
      {"scroll-0.3.json", {effectLink("Scroll", {"1=2", "2=-1", "3=on"})}},
      {"chain-0.3.json", {effectLink("Keying", kKeying), effectLink("Blur", {"1=2.5"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Chain old = readPreset(presets + c.fixture);
    // Both chains are turned into preset text by the same route, so a difference in any resolved
    // setting shows up as readable text before pictures are compared.
    EXPECT_EQ(presetText(EffectChain(old).asSet()), presetText(EffectChain(c.asSet).asSet()));
    // Written today, the same chain names its effects in full and says its format.
    const std::string today = presetText(EffectChain(old).asSet());
    EXPECT_NE(today.find("\"format\": 1"), std::string::npos) << today;
    EXPECT_NE(today.find("\"effect\": \"QZ_"), std::string::npos) << today;
    std::ofstream(file("today.json"), std::ios::binary) << today;
    RenderArgs a;
    a.input = file("in.png");
    // Renders the chain three times: from the old preset, from that preset rewritten today, and
    // from plain settings. The first two must match the third byte for byte.
    for (const auto& [chain, out] : {std::pair{Chain{presetLink(presets + c.fixture)}, "old.png"},
                                     std::pair{Chain{presetLink(file("today.json"))}, "today.png"},
                                     std::pair{c.asSet, "set.png"}}) {
      a.chain = chain, a.output = file(out);
      run(a);
    }
    EXPECT_EQ(readText(file("old.png")), readText(file("set.png")));
    EXPECT_EQ(readText(file("today.png")), readText(file("set.png")));
  }
}

TEST_F(Sequence, MistakesFoundBeforeAnyFileIsWritten) {
  writeFrames("in", {1, 3});
  std::ofstream(file("badkey.json")) << R"({"effect": "Scroll", "settings": {"shift": 3}})";
  std::ofstream(file("badvalue.json")) << R"([{"effect": "Scroll", "settings": {"shiftX": "far"}}])";
  std::ofstream(file("nobody.json")) << R"({"effect": "Wobble"})";
  // Counted after the bad presets are written, so the number covers all the inputs and any further
  // file was made by a run.
  const int files = qz::clitest::fileCount(folder.path());
  struct Case {
    const char* what;
    std::function<void(RenderArgs&)> change;
    std::string says;
  };
  // Each entry spoils one otherwise valid run. For 0-9, with only 1 and 3 on disk, eight frames
  // are missing: the message names 0, 2 and 4 and counts the other 5.
  const Case cases[] = {
      {"missing frame", [](RenderArgs& a) { a.frames = "1-3"; }, "missing frame 2: no " + file("in.0002.png")},
      {"missing frames", [](RenderArgs& a) { a.frames = "0-9"; }, "missing frames 0, 2, 4 and 5 more"},
      {"no frames", [&](RenderArgs& a) { a.input = file("none.####.png"); }, "no frames match " + file("none.####.png")},
      {"bad key", [&](RenderArgs& a) { a.chain = {presetLink(file("badkey.json"))}; },
       "preset " + file("badkey.json") + ": effect Scroll, key 'shift': unknown parameter 'shift'"},
      {"bad value", [&](RenderArgs& a) { a.chain = {presetLink(file("badvalue.json"))}; },
       "preset " + file("badvalue.json") + ": effect Scroll, key 'shiftX': bad value 'far'"},
      {"unknown effect", [&](RenderArgs& a) { a.chain = {presetLink(file("nobody.json"))}; },
       "preset " + file("nobody.json") + ": unknown effect 'Wobble'"},
      {"set in a chain", [](RenderArgs& a) { a.chain.push_back(effectLink("Scroll", {"bogus=1"})); },
       "Scroll: unknown parameter 'bogus'"},
      {"single output", [&](RenderArgs& a) { a.output = file("out.png"); }, "OUTPUT must be one too"},
      {"single input", [&](RenderArgs& a) { a.input = file("in.0001.png"); }, "is a frame pattern but INPUT"},
      {"frames of a file", [&](RenderArgs& a) { a.input = file("in.0001.png"), a.output = file("o.png"), a.frames = "1"; },
       "--frames needs"},
      {"no folder", [&](RenderArgs& a) { a.output = file("nowhere/out.####.png"); }, "does not exist"},
      {"format", [&](RenderArgs& a) { a.output = file("out.####.jpg"); }, ".png"},
      {"legacy float", [](RenderArgs& a) { a.legacy = true, a.depth = 32; }, "8 and 16 bits only"},
  };
  for (const Case& c : cases) {
    RenderArgs a = keying("in.####.png", "out.####.png");
    // The arguments are built afresh for every case, so one change cannot carry over into the
    // next.
    c.change(a);
    const std::string error = errorOf(a);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // Even a temporary file left behind would raise the count.
    EXPECT_EQ(qz::clitest::fileCount(folder.path()), files) << c.what;
  }
  // Checked once at the end, as the stream gathers the output of every case: none may have
  // reported progress before failing.
  EXPECT_EQ(out.str(), "");
}

// Sets up three frames of which the middle one cannot be decoded, along with an older output for
// that same frame. The older file shows whether a failed render touches what was there before.
class FailedFrame : public Sequence {
 protected:
  void SetUp() override {
    writeFrames("in", {1, 3});
    std::ofstream(file("in.0002.png")) << "not a picture";
    std::ofstream(file("out.0002.png")) << "previous";
  }
};

TEST_F(FailedFrame, StopsTheRunNamingTheFrame) {
  const std::string error = errorOf(keying("in.####.png", "out.####.png", 1));
  // rfind with position 0 tests for a prefix, so the message has to open with the frame number and
  // its input path.
  EXPECT_EQ(error.rfind("frame 2 (" + file("in.0002.png") + "): cannot read", 0), 0u) << error;
  EXPECT_TRUE(fs::exists(file("out.0001.png")));
  EXPECT_FALSE(fs::exists(file("out.0003.png")));  // one job: nothing after the failure
  EXPECT_EQ(readText(file("out.0002.png")), "previous");
  // Three inputs, the output of frame 1, and the older output of frame 2.
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), 5);  // and no temporary file
}

TEST_F(FailedFrame, KeepGoingReportsAndSkipsIt) {
  for (const int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    // Cleared for each job count because the line count below is for one run. The normal output is
    // not cleared and holds both summaries at the end.
    err.str("");
    RenderArgs a = keying("in.####.png", "out" + std::to_string(jobs) + ".####.png", jobs);
    a.keepGoing = true;
    const std::string stem = "out" + std::to_string(jobs);
    std::ofstream(file(stem + ".0002.png")) << "previous";
    const FrameOutcome o = run(a);
    EXPECT_EQ(o.written, 2);
    EXPECT_EQ(o.failed, 1);
    EXPECT_TRUE(fs::exists(file(stem + ".0001.png")));
    EXPECT_TRUE(fs::exists(file(stem + ".0003.png")));
    EXPECT_EQ(readText(file(stem + ".0002.png")), "previous");
    EXPECT_EQ(err.str().rfind("qzfx: frame 2 (" + file("in.0002.png") + "): cannot read", 0), 0u) << err.str();
    const std::string errors = err.str();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  EXPECT_NE(out.str().find("2 of 3 frames written"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("1 failed"), std::string::npos) << out.str();
  // Three inputs, the older out.0002.png from SetUp, then three files for each job count: two
  // written and one older.
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), 3 + 1 + 3 + 3);
}

// A stop raised while frames are written: finished files stay, no new frame
// starts, nothing half written remains.
class StopAfterFirst : public Progress {
 public:
  StopAfterFirst(std::ostream& out, std::atomic<bool>& stop) : Progress(ProgressStyle::Quiet, out, out), stop_(stop) {}
  // The base class is called first, so the frame is reported as usual before the flag goes up.
  void written(const std::string& label) override {
    Progress::written(label);
    stop_ = true;
  }

 private:
  std::atomic<bool>& stop_;
};

TEST_F(Sequence, AStopLeavesOnlyWholeFiles) {
  writeFrames("in", {1, 2, 3, 4});
  const int inputs = qz::clitest::fileCount(folder.path());
  std::ostringstream sink;
  {
    // Declared before the progress object, which keeps a reference to it and so must be destroyed
    // first.
    std::atomic<bool> stop{false};
    StopAfterFirst progress(sink, stop);
    const FrameOutcome o = renderFiles(keying("in.####.png", "one.####.png", 1), progress, stop);
    EXPECT_TRUE(o.interrupted);
    // Exact with one job: the flag is raised while frame 1 is reported, before frame 2 can start.
    EXPECT_EQ(o.written, 1);
    EXPECT_TRUE(fs::exists(file("one.0001.png")));
    EXPECT_EQ(qz::clitest::fileCount(folder.path()), inputs + 1);
  }
  {
    // Two frames in flight when the stop comes: the other may or may not have
    // been replaced by then, but whatever is there is whole.
    std::atomic<bool> stop{false};
    StopAfterFirst progress(sink, stop);
    const FrameOutcome o = renderFiles(keying("in.####.png", "two.####.png", 2), progress, stop);
    EXPECT_TRUE(o.interrupted);
    EXPECT_GE(o.written, 1);
    EXPECT_LE(o.written, 2);
    // The extra 1 is one.0001.png from the block above. Requiring equality means that the files
    // present are those counted as written, with no leftover temporary.
    EXPECT_EQ(qz::clitest::fileCount(folder.path()), inputs + 1 + o.written);
    for (int f = 1; f <= 4; ++f) {
      const std::string name = file("two.000" + std::to_string(f) + ".png");
      if (fs::exists(name)) {
        // Reading the file back proves it decodes as a picture; 29 is the default width of
        // framePicture.
        EXPECT_EQ(readPicture(name).width, 29) << name;
      }
    }
  }
  {
    // The flag is up before the run begins, and the path is the single-file one, which must honour
    // it too.
    const std::atomic<bool> stop{true};
    Progress quiet(ProgressStyle::Quiet, sink, sink);
    RenderArgs single = keying("in.0001.png", "single.png");
    const FrameOutcome o = renderFiles(single, quiet, stop);
    EXPECT_TRUE(o.interrupted);
    EXPECT_EQ(o.written, 0);
    EXPECT_FALSE(fs::exists(file("single.png")));
  }
}

// A rerun after a lost node or Ctrl-C: frames already there are left alone,
// even when their content differs from what a render would give, and counted.
TEST_F(Sequence, SkipExistingRendersOnlyWhatIsMissing) {
  writeFrames("in", {1, 2, 3, 4});
  RenderArgs a = keying("in.####.png", "out.####.png", 2);
  a.skipExisting = true;
  // Not even a picture, which shows that the name alone decides whether a frame is skipped.
  std::ofstream(file("out.0002.png"), std::ios::binary) << "left alone";
  // The reference run uses other output names and does not skip, so it gives the true result of
  // all four frames.
  run(keying("in.####.png", "ref.####.png"));
  // A valid picture with the wrong content for frame 4, to show that nothing compares it with a
  // fresh render.
  writePicture(framePicture(7), file("out.0004.png"));
  const FrameOutcome o = run(a);
  EXPECT_EQ(o.written, 2);
  EXPECT_EQ(o.skipped, 2);
  EXPECT_EQ(readText(file("out.0002.png")), "left alone");
  EXPECT_NE(readText(file("out.0004.png")), readText(file("ref.0004.png")));
  for (const char* f : {"0001", "0003"})
    EXPECT_EQ(readText(file(std::string("out.") + f + ".png")), readText(file(std::string("ref.") + f + ".png"))) << f;
  EXPECT_NE(out.str().find("qzfx: 2 of 4 frames written in "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(", 2 skipped\n"), std::string::npos) << out.str();

  // Nothing missing: nothing written, every frame counted as skipped.
  out.str("");
  // The first run filled the gaps at 1 and 3, so now all four names exist.
  const FrameOutcome again = run(a);
  EXPECT_EQ(again.written, 0);
  EXPECT_EQ(again.skipped, 4);
  EXPECT_NE(out.str().find("qzfx: 0 of 4 frames written in "), std::string::npos) << out.str();
  // Without the option every frame is rendered again.
  a.skipExisting = false;
  EXPECT_EQ(run(a).written, 4);
  // The placeholder text is replaced once skipping is off.
  EXPECT_EQ(readText(file("out.0002.png")), readText(file("ref.0002.png")));
}

TEST(Progress, SkippedFramesCountAsDoneButNotInTheRate) {
  std::ostringstream out, err;
  Progress p(ProgressStyle::Live, out, err);
  // Ten frames of which eight are skipped: they count as done at once, so the line opens at 8/10.
  // No rate is shown while nothing has been rendered.
  p.begin(10, 8);
  EXPECT_EQ(out.str(), "\rqzfx: 8/10 frames, 8 skipped");
  p.written("frame 9: a");
  EXPECT_NE(out.str().find("\rqzfx: 9/10 frames, "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" left, 8 skipped"), std::string::npos) << out.str();
}

TEST(Progress, LiveLineIsRedrawnInPlace) {
  std::ostringstream out, err;
  Progress p(ProgressStyle::Live, out, err);
  p.begin(3);
  p.written("frame 1: a");
  p.failed("frame 2: broken");
  p.written("frame 3: c");
  const std::string live = out.str();
  // Until the end call the line is only redrawn after a carriage return; a newline would leave old
  // states on the screen.
  EXPECT_EQ(live.find('\n'), std::string::npos) << live;
  EXPECT_NE(live.find("\rqzfx: 0/3 frames"), std::string::npos) << live;
  // The failed frame counts as done, so the line reaches 3/3 although two were written.
  EXPECT_NE(live.find("\rqzfx: 3/3 frames, "), std::string::npos) << live;
  EXPECT_NE(live.find("frames/s"), std::string::npos) << live;
  EXPECT_NE(live.find(" left, 1 failed"), std::string::npos) << live;
  EXPECT_EQ(err.str(), "qzfx: frame 2: broken\n");
  p.end(false);
  // Takes the text after the last carriage return, which is what stays visible: the summary takes
  // the place of the live line and ends it with a newline.
  const std::string last = out.str().substr(out.str().rfind('\r') + 1);
  EXPECT_EQ(last.rfind("qzfx: 2 of 3 frames written in ", 0), 0u) << last;
  EXPECT_EQ(last.back(), '\n');
}

}  // namespace
