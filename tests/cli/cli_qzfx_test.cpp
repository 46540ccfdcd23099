// qzfx run as a program: what users see, exit codes and files included. Where
// a table's point is a message of the code qzfx calls, most of its cases run
// that code in this process instead of starting the program each time.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/image/oiio_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/render/frame_render.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
using qz::clitest::runQzfx;
namespace fs = std::filesystem;

// gtest builds a new fixture object for every test, so each test has a TempFolder of its own and
// file names need to be unique only within one test.
class Qzfx : public ::testing::Test {
 protected:
  qz::clitest::TempFolder folder;
  fs::path file(const std::string& name) const { return folder.path() / name; }
  qz::clitest::RunResult run(const std::vector<std::string>& args) { return runQzfx(args, folder.path()); }
};

// Every sample different, alpha included (0 and full among them).
Picture picture8(int w, int h) {
  Picture p(w, h, FileDepth::U8);
  // The i / 4 term adds one per pixel, so the pattern does not start over after 256 samples:
  // sample 0 is 0 but sample 256 is 64. For the alpha of the second pixel, i = 7, the sum is 511 +
  // 1 = 512, which wraps to 0.
  for (std::size_t i = 0; i < p.samples(); ++i) p.u8[i] = static_cast<std::uint8_t>((i * 73 + i / 4) % 256);
  return p;
}

Picture picture16(int w, int h) {
  Picture p(w, h, FileDepth::U16);
  // 40503 is odd, so multiplying by it modulo 65536 gives no value twice in a picture of up to
  // 65536 samples: i = 1 gives 40510 and i = 2 gives 15477.
  for (std::size_t i = 0; i < p.samples(); ++i) p.u16[i] = static_cast<std::uint16_t>((i * 40503 + 7) % 65536);
  // Set after the loop, so that both ends of the range and their neighbours are present whatever
  // the formula gave. This needs a picture of at least one pixel.
  p.u16[0] = 0, p.u16[1] = 65535, p.u16[2] = 1, p.u16[3] = 65534;
  return p;
}

TEST_F(Qzfx, ScrollsAnEightBitPngExactly) {
  const Picture in = picture8(7, 5);
  writePicture(in, file("in.png"));
  // The effect is written in lower case here and as Scroll in other tests, so this run also covers
  // matching a name regardless of case.
  const auto r = run({"render", "scroll", file("in.png").string(), file("out.png").string(), "--set", "shiftX=2",
                      "--set", "shiftY=-1", "--set", "loop=on"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Picture out = readPicture(file("out.png"));
  // These three stop the test when they fail, because the loop below indexes out.u8 by the input's
  // size and would read out of bounds with another depth or a smaller picture.
  ASSERT_EQ(out.depth, FileDepth::U8);
  ASSERT_EQ(out.width, 7);
  ASSERT_EQ(out.height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      for (int c = 0; c < 4; ++c) {
        // Each sample comes from two columns to the right and one row up, wrapped because loop is
        // on. Adding 4 is the same as subtracting 1 modulo 5 and keeps the operand of % from going
        // negative: output (6, 0) comes from input (1, 4).
        const std::size_t from = (static_cast<std::size_t>((y + 4) % 5) * 7 + (x + 2) % 7) * 4 + c;
        ASSERT_EQ(out.u8[(static_cast<std::size_t>(y) * 7 + x) * 4 + c], in.u8[from]) << x << "," << y << " " << c;
      }
}

// A bare --depth is the input file's depth.
TEST_F(Qzfx, DepthWithoutAValueIsTheInputFiles) {
  if (!libraryFormatsAvailable()) GTEST_SKIP() << "TIFF is not available in the Windows build";
  writePicture(picture16(3, 2), file("in16.png"));
  const auto r = run({"render", "Scroll", file("in16.png").string(), file("out.tif").string(), "--depth"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readPicture(file("out.tif")).depth, FileDepth::U16);
}

TEST_F(Qzfx, ErrorsAreOneLineAndLeaveTheOutputAlone) {
  writePicture(picture8(4, 4), file("in.png"));
  // Each ofstream here is a temporary that closes at the end of its statement, so the contents are
  // written out before anything reads the file.
  std::ofstream(file("junk.png")) << "not a picture";
  // A PNG's signature and IHDR chunk take 33 bytes, so 60 bytes keep the whole header and break
  // off in what follows. Unlike junk.png, this file starts as a real picture.
  std::ofstream(file("cut.png")) << qz::clitest::readText(file("in.png")).substr(0, 60);
  std::ofstream(file("out.png")) << "previous";
  const std::string in = file("in.png").string(), out = file("out.png").string();
  struct Case {
    std::vector<std::string> args;
    const char* says;
    // One case of each way the program reports runs as the program; the others
    // are messages of the code it calls, run here as it would run them.
    bool program;
  };
  const Case cases[] = {
      {{"render", "Scroll", file("missing.png").string(), out}, "no such file", true},
      {{"render", "Scroll", file("junk.png").string(), out}, "cannot read", false},
      {{"render", "Scroll", file("cut.png").string(), out}, "cannot read", false},
      {{"render", "Wobble", in, out}, "unknown effect 'Wobble'; the effects are: ", false},
      {{"render", "Scroll", in, out, "--set", "shift=3"}, "unknown parameter 'shift'; the parameters are: shiftX (1), shiftY (2), loop (3)", false},
      {{"render", "Scroll", in, out, "--set", "shiftX=1000001"}, "outside the valid range -1000000 .. 1000000", false},
      {{"render", "Scroll", in, out, "--depth", "12"}, "12", true},
      {{"params", "Wobble"}, "unknown effect", true},
  };
  // What qzfx render prints for an error the render throws.
  const auto here = [](const std::vector<std::string>& args) {
    qz::clitest::RunResult r;
    try {
      Progress quiet(ProgressStyle::Quiet, std::cout, std::cerr);
      const std::atomic<bool> never{false};
      // The command word is dropped, because parseRenderArgs takes only what follows it. A case
      // with program false must therefore be a render command, which is why the params case runs
      // as the program.
      renderFiles(parseRenderArgs(std::vector<std::string>(args.begin() + 1, args.end())), quiet, never);
      // Reached only when nothing was thrown; the zero then fails the exit code check below.
      r.exitCode = 0;
    } catch (const CliError& e) {
      r.exitCode = 1;
      // The same prefix and line end as the program prints, so that one set of checks serves both
      // ways of running a case.
      r.err = std::string("qzfx: ") + e.what() + "\n";
    }
    return r;
  };
  for (const Case& c : cases) {
    const auto r = c.program ? run(c.args) : here(c.args);
    const std::string what = c.args.size() > 4 ? c.args.back() : c.args.front() + " " + c.args[1];
    EXPECT_NE(r.exitCode, 0) << what;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with the prefix. The tests below use the same idiom.
    EXPECT_EQ(r.err.rfind("qzfx: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(qz::clitest::readText(file("out.png")), "previous") << what;
  }
  // The four are in.png, junk.png, cut.png and out.png.
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), 4);  // nothing new, no temporary files
}

// What a new user meets first: no command, and --help of every command.
TEST_F(Qzfx, WithoutACommandOrWithHelpItShowsTheUsage) {
  const auto none = run({});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");
  // Without a command the usage is an error and goes to stderr; asked for with --help, it goes to
  // stdout with exit code 0.
  EXPECT_EQ(none.err.rfind("usage:\n  qzfx list ", 0), 0u) << none.err;
  for (const auto& args : {std::vector<std::string>{"--help"}, {"render", "--help"}, {"farm", "--help"},
                           {"farm", "check", "--help"}, {"params", "-h"}, {"list", "--help"}}) {
    const auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(r.out.rfind("usage:", 0), 0u) << r.out;
  }
  const auto render = run({"render", "--help"});
  EXPECT_NE(render.out.find("qzfx params EFFECT"), std::string::npos) << render.out;
  const auto wrong = run({"render", "a.png"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err, "qzfx: render takes INPUT and OUTPUT, with EFFECT before them unless --effect or --preset names "
                       "it (qzfx render --help shows the usage)\n");
}

// An output folder no file can be made in is found before any frame renders,
// not when the first frame is written.
TEST_F(Qzfx, AnUnwritableOutputFolderFailsBeforeRendering) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder nobody may write to is made differently on Windows";
#else
  for (int f = 1; f <= 3; ++f) writePicture(picture8(6, 4), file("in.000" + std::to_string(f) + ".png"));
  // Permissions do not hold back root; /proc takes no new files from anyone.
  fs::path locked = "/proc";
  if (geteuid() != 0) {
    locked = file("locked");
    fs::create_directory(locked);
    // This replaces all permission bits: the folder can still be listed and entered but takes no
    // new file, so the failure comes from creating a file there and not from finding the folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  for (const auto& [in, out] : {std::pair{file("in.####.png").string(), (locked / "out.####.png").string()},
                                std::pair{file("in.0001.png").string(), (locked / "out.png").string()}}) {
    // --keep-going carries on past a failed frame, so using it here shows that this check ends the
    // whole run: the sequence has three frames, yet exactly one error line is expected.
    const auto r = run({"render", "Scroll", in, out, "--keep-going"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "") << "no frame rendered";
    EXPECT_NE(r.err.find("no file can be made in the folder " + locked.string()), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  fs::create_directory(file("folder.png"));
  EXPECT_NE(run({"render", "Scroll", file("in.0001.png").string(), file("folder.png").string()}).err.find("it is a folder"),
            std::string::npos);
#endif
}

TEST_F(Qzfx, FindsItsPluginsBesideItselfOrWhereTheEnvironmentSays) {
  {
    const qz::clitest::ScopedEnv none("QZ_PLUGIN_PATH", nullptr);
    const auto r = run({"list"});  // the build puts them in ../plugins
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("QZ_Scroll_01_"), std::string::npos);
  }
  fs::create_directory(file("empty"));
  const qz::clitest::ScopedEnv empty("QZ_PLUGIN_PATH", file("empty").string().c_str());
  for (const auto& args : {std::vector<std::string>{"list"}, {"params", "Scroll"}}) {
    const auto r = run(args);
    EXPECT_NE(r.exitCode, 0);
    // The exact text shows that the folder in the variable replaces the usual place: the plug-ins
    // beside the program, found in the block above, are no fallback.
    EXPECT_EQ(r.err, "qzfx: no plug-ins in " + file("empty").string() + "\n");
  }
}

TEST_F(Qzfx, ListsEffectsAndTheirParameters) {
  const auto list = run({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("Scroll"), std::string::npos);
  EXPECT_NE(list.out.find("QZ_Scroll_01_"), std::string::npos);
  const auto params = run({"params", "SCROLL"});
  ASSERT_EQ(params.exitCode, 0) << params.err;
  EXPECT_EQ(params.out,
            "index  group  name    kind      range                default\n"
            "1      -      shiftX  slider    -1000000 .. 1000000  0\n"
            "2      -      shiftY  slider    -1000000 .. 1000000  0\n"
            "3      -      loop    checkbox  on/off (Enable)      off\n");
}

bool plainText(const std::string& text) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xE5 would be negative, hence
  // below 0x20, and count as a control character. Tab, carriage return and escape are all refused.
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; });
}

// Not on a terminal: plain lines on stdout, errors one line each on stderr.
TEST_F(Qzfx, SequencesReportWithoutControlCharacters) {
  for (int f = 1; f <= 3; ++f) writePicture(picture8(6 + f, 4), file("in.000" + std::to_string(f) + ".png"));
  const std::string in = file("in.####.png").string();
  const auto r = run({"render", "Scroll", in, file("out.####.png").string(), "--set", "shiftX=1", "--jobs", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(plainText(r.out)) << r.out;
  EXPECT_NE(r.out.find("qzfx: 3 of 3 frames written in "), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(file("out.0003.png")));

  const auto quiet = run({"render", "Scroll", in, file("q.####.png").string(), "--quiet"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out + quiet.err, "");

  const auto missing = run({"render", "Scroll", in, file("m.####.png").string(), "--frames", "2-4"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_EQ(missing.err, "qzfx: missing frame 4: no " + file("in.0004.png").string() + "\n");
  // Frame 2 exists and could have been rendered, so its absent output shows that the range is
  // checked for gaps before frames are written.
  EXPECT_FALSE(fs::exists(file("m.0002.png")));

  // From here on frame 2 is broken. The runs above need it whole, so they must stay above this
  // line.
  std::ofstream(file("in.0002.png")) << "not a picture";
  const auto going = run({"render", "Scroll", in, file("k.####.png").string(), "--keep-going"});
  EXPECT_EQ(going.exitCode, 1);
  EXPECT_TRUE(plainText(going.out + going.err));
  EXPECT_EQ(going.err.rfind("qzfx: frame 2 (" + file("in.0002.png").string() + "): cannot read", 0), 0u) << going.err;
  EXPECT_NE(going.err.find("\nqzfx: 1 of 3 frames failed\n"), std::string::npos) << going.err;
  EXPECT_TRUE(fs::exists(file("k.0003.png")));
  EXPECT_FALSE(fs::exists(file("k.0002.png")));

  // One job makes the order certain: frame 2 fails before frame 3 is begun. With more jobs, frame
  // 3 could be written before the failure is seen, and the last check would depend on timing.
  const auto stops = run({"render", "Scroll", in, file("s.####.png").string(), "--jobs", "1"});
  EXPECT_EQ(stops.exitCode, 1);
  EXPECT_EQ(std::count(stops.err.begin(), stops.err.end(), '\n'), 1) << stops.err;
  EXPECT_NE(stops.err.find("frame 2"), std::string::npos) << stops.err;
  EXPECT_FALSE(fs::exists(file("s.0003.png")));
}

// params --json is a preset, of this format and naming the effect in full,
// that renders as the defaults do.
TEST_F(Qzfx, DefaultsAsJsonServeAsAPreset) {
  writePicture(picture8(9, 7), file("in.png"));
  const auto json = run({"params", "Keying", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\n  \"format\": 1,\n  \"effect\": \"QZ_Keying_01_\",\n  \"settings\": {\n", 0), 0u) << json.out;
  // Binary mode keeps Windows from turning each newline into two characters, so the preset file
  // holds exactly what was printed.
  std::ofstream(file("keying.json"), std::ios::binary) << json.out;
  const auto viaPreset = run({"render", file("in.png").string(), file("p.png").string(), "--preset", file("keying.json").string()});
  ASSERT_EQ(viaPreset.exitCode, 0) << viaPreset.err;
  const auto plain = run({"render", "Keying", file("in.png").string(), file("d.png").string()});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(qz::clitest::readText(file("p.png")), qz::clitest::readText(file("d.png")));

  std::ofstream(file("bad.json")) << R"({"effect": "Keying", "settings": {"許容値x": 3}})";
  const auto bad = run({"render", file("in.png").string(), file("b.png").string(), "--preset", file("bad.json").string()});
  EXPECT_NE(bad.exitCode, 0);
  // The message leads to the spot in order: the preset file, the effect as the preset spells it,
  // then the key, whose Japanese text must come through unchanged.
  EXPECT_EQ(bad.err.rfind("qzfx: preset " + file("bad.json").string() + ": effect Keying, key '許容値x': unknown parameter", 0), 0u)
      << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  EXPECT_FALSE(fs::exists(file("b.png")));
}

}  // namespace
