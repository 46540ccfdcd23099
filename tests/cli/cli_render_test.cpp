// Rendering files through the library, where exit codes and stderr play no part.
#include <fstream>

#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/image/oiio_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/render/frame_render.h"
#include "host/sample_rules.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
using namespace qz::host;  // the sample rules
namespace fs = std::filesystem;

class Render : public ::testing::Test {
 protected:
  qz::clitest::TempFolder folder;
  fs::path file(const std::string& name) const { return folder.path() / name; }
  void render(const std::string& in, const std::string& out, std::vector<std::string> settings = {},
              std::optional<int> depth = std::nullopt, bool legacy = false) {
    // The call is qualified because the member named render hides the function. The request is
    // filled by position: effect, input, output, depth, legacy, settings.
    qz::cli::render({"Scroll", file(in), file(out), depth, legacy, std::move(settings)});
  }
};

// The host's 16-bit range has half the levels of a 16-bit file: a file qzfx
// wrote (or any on that grid) comes back bit for bit, any other within one level.
TEST_F(Render, SixteenBitPngRoundTrips) {
  Picture arbitrary(9, 4, FileDepth::U16);
  for (std::size_t i = 0; i < arbitrary.samples(); ++i) arbitrary.u16[i] = static_cast<std::uint16_t>((i * 40503 + 7) % 65536);
  arbitrary.u16[0] = 0, arbitrary.u16[1] = 65535, arbitrary.u16[2] = 1, arbitrary.u16[3] = 65534;
  Picture onGrid = arbitrary;
  // The expected samples are made with the host's own rules: each value goes to the render range
  // and back, which puts it on the grid that a 16-bit render can reproduce.
  for (auto& v : onGrid.u16) v = file16FromRender16(render16FromFile16(v));
  for (const auto& [name, in] : {std::pair<const char*, const Picture*>{"grid", &onGrid}, {"any", &arbitrary}}) {
    writePicture(*in, file("in16.png"));
    // Both shifts stay at their default of 0, so neither the loop setting nor the legacy path may
    // change a sample.
    for (const bool legacy : {false, true})
      for (const char* loop : {"loop=off", "loop=on"}) {
        SCOPED_TRACE(std::string(name) + (legacy ? " legacy " : " smart ") + loop);
        render("in16.png", "out16.png", {loop}, std::nullopt, legacy);
        const Picture out = readPicture(file("out16.png"));
        ASSERT_EQ(out.depth, FileDepth::U16);
        // Both inputs are held against onGrid. For "grid" that is the input itself, so the trip
        // must be exact; for "any" it is the input moved onto the grid.
        EXPECT_EQ(out.u16, onGrid.u16);
      }
  }
}

TEST_F(Render, DepthAndOutputFormatFollowTheRequest) {
  Picture in(2, 1, FileDepth::U8);
  in.u8 = {0, 51, 128, 255, 255, 1, 254, 102};
  writePicture(in, file("in.png"));
  struct Case {
    std::optional<int> depth;
    bool legacy;
    const char* output;
    FileDepth file;
  };
  // An empty depth means the 8 bits of in.png. The output's format then decides what is stored: a
  // 32-bit render is Float in .exr but U16 in .png, and .exr holds Float even after an 8-bit
  // render.
  const Case cases[] = {
      {std::nullopt, false, "o8.png", FileDepth::U8}, {16, false, "o16.png", FileDepth::U16},
      {32, false, "o32.exr", FileDepth::Float},        {32, false, "o32.png", FileDepth::U16},
      {16, true, "o16.tif", FileDepth::U16},           {8, false, "o8.tif", FileDepth::U8},
      {std::nullopt, true, "o8.exr", FileDepth::Float},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // TIFF and OpenEXR are not in the Windows build.
    if (!libraryFormatsAvailable() && std::string(c.output).find(".png") == std::string::npos) continue;
    render("in.png", c.output, {}, c.depth, c.legacy);
    const Picture out = readPicture(file(c.output));
    ASSERT_EQ(out.depth, c.file);
    // For a U16 file this picks the expected route: o16.png and o16.tif follow the host's 8-to-16
    // rule, while o32.png goes through floating point.
    const int bits = c.depth.value_or(8);
    for (std::size_t i = 0; i < in.u8.size(); ++i) {
      const std::uint8_t v = in.u8[i];
      switch (c.file) {
        case FileDepth::U8: EXPECT_EQ(out.u8[i], v) << i; break;
        case FileDepth::U16:
          // 16-bit render: the host's 8-to-16 rule and back to the file's range;
          // a 32-bit render of v / 255 written as 16-bit PNG.
          EXPECT_EQ(out.u16[i], bits == 16 ? file16FromRender16(render16FromFile8(v))
                                           : static_cast<std::uint16_t>(levelFromFloat(floatFromFile8(v), 65535)))
              << i;
          break;
        // EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place.
        case FileDepth::Float: EXPECT_FLOAT_EQ(out.f32[i], floatFromFile8(v)) << i; break;
      }
    }
  }
}

TEST_F(Render, RefusedRequestsLeaveTheOutputAlone) {
  Picture p(3, 3, FileDepth::U8);
  writePicture(p, file("in.png"));
  const bool exr = libraryFormatsAvailable();  // not in the Windows build
  if (exr) writePicture(Picture(3, 3, FileDepth::Float), file("in.exr"));
  std::ofstream(file("out.png")) << "previous";
  struct Case {
    std::string input, output;
    std::vector<std::string> settings;
    std::optional<int> depth;
    bool legacy;
    const char* says;
  };
  // Legacy rendering has no 32-bit form, so it refuses an explicit 32 and also in.exr without a
  // depth, whose own depth is Float; that message asks for --depth instead.
  const Case cases[] = {
      {"in.png", "out.png", {"loop=maybe"}, {}, false, "on/off"},
      {"in.png", "out.png", {"shiftX"}, {}, false, "KEY=VALUE"},
      {"in.png", "out.png", {}, 32, true, "8 and 16 bits only"},
      {"in.exr", "out.png", {}, {}, true, "add --depth 8 or --depth 16"},
      {"in.png", "out.jpg", {}, {}, false, ".png, .tif, .tiff and .exr"},
      {"in.png", "out.png", {}, 12, false, "8, 16 or 32"},
  };
  for (const Case& c : cases) {
    if (c.input == "in.exr" && !exr) continue;
    try {
      qz::cli::render({"Scroll", file(c.input), file(c.output), c.depth, c.legacy, c.settings});
      // Reached only if render returned normally. An exception other than CliError is not caught
      // here and fails the test by itself.
      ADD_FAILURE() << c.says << ": rendered";
    } catch (const CliError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(qz::clitest::readText(file("out.png")), "previous") << c.says;
  }
  // The files are in.png, out.png and, where the formats are available, in.exr; the refused
  // out.jpg must not appear.
  EXPECT_EQ(qz::clitest::fileCount(folder.path()), exr ? 3 : 2);  // nothing new, no temporary files
}

}  // namespace
