// qzfx writes the same PNG bytes in every build. The checksums below are
// shared by the Linux and the Windows build: passing in both means both wrote
// identical files, for the input written by the library and for the outputs
// qzfx rendered from it as a program (names and keys outside ASCII included).
#include <cstdint>

#include "cli/image/image_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/platform/utf8_args.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
namespace fs = std::filesystem;

// FNV-1a, 64 bits.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Integer arithmetic only: the same picture on every build. Soft ramps with a
// little noise and a hard edge, so the filters have work; alpha 255, 0 and 90.
Picture fixedPicture(FileDepth depth) {
  Picture p(23, 17, depth);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const std::size_t i = (static_cast<std::size_t>(y) * 23 + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c);
        const unsigned noise = ((static_cast<unsigned>(x) * 7919u + static_cast<unsigned>(y) * 104729u + static_cast<unsigned>(c) * 31u) >> 3) % 5u;
        const unsigned v = c == 3 ? (x + y) % 3 == 0 ? 255u : (x + y) % 3 == 1 ? 0u : 90u
                                  : 30u + 4u * static_cast<unsigned>(x) + 3u * static_cast<unsigned>(y) + (x > 12 ? 60u : 0u) + noise;
        if (depth == FileDepth::U8) p.u8[i] = static_cast<std::uint8_t>(v);
        else p.u16[i] = static_cast<std::uint16_t>(v * 257u + static_cast<unsigned>(c) * 3u);
      }
  return p;
}

TEST(SameBytes, PngFilesAreIdenticalInEveryBuild) {
  qz::clitest::TempFolder folder;
  const fs::path in8 = folder.path() / "in8.png", in16 = folder.path() / pathFromUtf8("入力16.png");
  writePicture(fixedPicture(FileDepth::U8), in8);
  writePicture(fixedPicture(FileDepth::U16), in16);
  for (const auto& [file, bytes] : {std::pair{in8, 0xa8e9e0246d96ba6cull}, std::pair{in16, 0x94de4ff70cb92695ull}}) {
    const std::uint64_t got = checksum(qz::clitest::readText(file));
    EXPECT_EQ(got, bytes) << utf8Of(file.filename()) << " is 0x" << std::hex << got;
  }

  struct Case {
    const char* output;  // UTF-8
    std::vector<std::string> args;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      // A parameter named in Japanese, a file name outside the ANSI code page.
      {"出力.png", {"NoiseCut", utf8Of(in8), "", "--set", "半径=3", "--set", "距離=4"}, 0x7b68495ef0a7e19ull},
      // Dither strength 0: BandingReducer without its random part, at 16 bits.
      {"banding16.png", {"BandingReducer", utf8Of(in16), "", "--set", "拡散強度=0"}, 0x2984d6aad661a5afull},
      // Rendered in floating point, written as 16-bit PNG.
      {"float.png", {"NoiseCut", utf8Of(in8), "", "--depth", "32"}, 0xd5b63ff0c116d129ull},
      {"legacy16.png", {"Scroll", utf8Of(in16), "", "--legacy", "--set", "shiftX=5", "--set", "loop=on"}, 0x3cd5008d95029321ull},
      // The quick compression: other bytes, pinned as well (pixels: FastPngKeepsEveryPixel).
      {"fast.png", {"NoiseCut", utf8Of(in8), "", "--set", "半径=3", "--set", "距離=4", "--fast-png"}, 0xb01d17e42123ab92ull},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.output);
    const fs::path out = folder.path() / pathFromUtf8(c.output);
    c.args[2] = utf8Of(out);
    c.args.insert(c.args.begin(), "render");
    const auto r = qz::clitest::runQzfx(c.args, folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::uint64_t got = checksum(qz::clitest::readText(out));
    EXPECT_EQ(got, c.bytes) << "wrote 0x" << std::hex << got;
  }
}

// Quick compression changes the file, never a sample: the same pictures read
// back from both, and the quick files' bytes are pinned like the others.
TEST(SameBytes, FastPngKeepsEveryPixel) {
  qz::clitest::TempFolder folder;
  for (const auto& [depth, bytes] : {std::pair{FileDepth::U8, 0x64d76ff937d6a47dull}, std::pair{FileDepth::U16, 0xed10c708ea58244ull}}) {
    SCOPED_TRACE(depth == FileDepth::U8 ? "8-bit" : "16-bit");
    const Picture picture = fixedPicture(depth);
    const fs::path small = folder.path() / "small.png", fast = folder.path() / "fast.png";
    writePicture(picture, small);
    writePicture(picture, fast, PngWriting::Fast);
    const std::uint64_t got = checksum(qz::clitest::readText(fast));
    EXPECT_EQ(got, bytes) << "wrote 0x" << std::hex << got;
    EXPECT_NE(qz::clitest::readText(fast), qz::clitest::readText(small));
    const Picture back = readPicture(fast);
    EXPECT_EQ(back.width, picture.width);
    EXPECT_EQ(back.height, picture.height);
    EXPECT_EQ(back.u8, picture.u8);
    EXPECT_EQ(back.u16, picture.u16);
  }
}

}  // namespace
