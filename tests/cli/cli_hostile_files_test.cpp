// Files whose headers declare more than their bytes hold: the read budget
// decides from the header alone, so each is either refused in one line before
// anything is set aside for it, or read whole. The files are written here by
// the image library, some with a header field changed afterwards (a larger
// width, larger tiles) as a damaged or hostile file would have it.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/image/oiio_file.h"
#include "cli/image/read_budget.h"
#include "cli/platform/sanitizer_hooks.h"
#include "tests/cli/cli_files.h"
#include "tests/cli/error_of.h"
#include "tests/support/test_support.h"

#if QZ_HAVE_OPENIMAGEIO
#include <OpenImageIO/imageio.h>
#endif

namespace {

using namespace qz::cli;
using qz::clitest::errorOf;
namespace fs = std::filesystem;

constexpr std::uint64_t MB = std::uint64_t{1} << 20;

// ---- the budget itself ---------------------------------------------------------------

ReadLayout scanlines(std::uint64_t w, std::uint64_t h, std::uint64_t channels, std::uint64_t stored, std::uint64_t rows) {
  ReadLayout l;
  l.width = w, l.height = h, l.channels = channels, l.pixelBytes = channels * stored, l.sampleBytes = 4;
  l.chunkRows = rows, l.bandRows = rows > 16 ? rows : 16, l.chunks = (h + rows - 1) / rows;
  return l;
}

ReadLayout tiles(std::uint64_t w, std::uint64_t h, std::uint64_t channels, std::uint64_t stored, std::uint64_t tile,
                 std::uint64_t rows = 1) {
  ReadLayout l = scanlines(w, h, channels, stored, rows);
  l.tileWidth = l.tileHeight = tile, l.bandRows = 0;
  return l;
}

// Every real frame up to 8192 x 8192 float RGBA, however it is stored.
TEST(ReadBudget, EveryFrameUpTo8192SquareFloatRgbaFits) {
  struct Case {
    const char* what;
    ReadLayout layout;
  };
  const Case cases[] = {
      {"OpenEXR float RGBA, uncompressed", scanlines(8192, 8192, 4, 4, 1)},
      {"OpenEXR float RGBA, ZIP", scanlines(8192, 8192, 4, 4, 16)},
      {"OpenEXR float RGBA, PIZ", scanlines(8192, 8192, 4, 4, 32)},
      {"OpenEXR float RGBA, DWAB", scanlines(8192, 8192, 4, 4, 256)},
      {"OpenEXR half RGBA and four half layers, DWAB", scanlines(8192, 8192, 8, 2, 256)},
      {"OpenEXR float RGBA and two float layers, DWAB", scanlines(8192, 8192, 6, 4, 256)},
      {"OpenEXR float RGBA, tiles of 64", tiles(8192, 8192, 4, 4, 64, 16)},
      {"OpenEXR float RGBA, tiles of 256, DWAB", tiles(8192, 8192, 4, 4, 256, 256)},
      {"OpenEXR float RGBA, tiles of 1024", tiles(8192, 8192, 4, 4, 1024, 16)},
      {"TIFF float RGBA in strips", scanlines(8192, 8192, 4, 4, 1)},
      {"TIFF float RGBA, tiles of 512", tiles(8192, 8192, 4, 4, 512)},
  };
  for (const Case& c : cases) {
    EXPECT_LE(bytesToRead(c.layout), kReadBudget) << c.what << ": " << bytesToRead(c.layout) / MB << " MB";
    EXPECT_EQ(errorOf([&] { checkReadBudget(c.layout, "f.exr"); }), "(no error)") << c.what;
  }
  // The picture alone is 1024 MB of it.
  EXPECT_EQ(bytesToRead(scanlines(8192, 8192, 4, 4, 1)), 1024 * MB + 2 * 8192 * 16 * 10 + 8192 * 8);
}

TEST(ReadBudget, WhatAHeaderCostsIsCountedAtTheSizeItDeclares) {
  // The found file: 6160377 x 2 half RGBA with ZIP, whose 16-row chunks the
  // library sets aside whole although the picture has two rows.
  const ReadLayout found = scanlines(6160377, 2, 4, 2, 16);
  EXPECT_EQ(bytesToRead(found), 6160377ull * 2 * 16 + 2 * 6160377ull * 8 + 4 * 16 * 6160377ull * 8 + 8);
  EXPECT_EQ(errorOf([&] { checkReadBudget(found, "found.exr"); }),
            "cannot read found.exr: it declares 6160377 x 2 pixels in 4 channels, decoded 16 rows at a time, which "
            "needs 3290 MB to read; qzfx reads at most 1280 MB");
  // Tiles as declared, however small the picture.
  EXPECT_EQ(errorOf([&] { checkReadBudget(tiles(64, 48, 1, 4, 16384), "t.exr"); }),
            "cannot read t.exr: it declares 64 x 48 pixels in 1 channel, in tiles of 16384 x 16384, which needs 5121 MB "
            "to read; qzfx reads at most 1280 MB");
  // Numbers that multiply past 64 bits stop at the largest value.
  ReadLayout absurd = tiles(0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffffull * 4, 0x7fffffff);
  absurd.chunks = ~std::uint64_t{0};
  EXPECT_EQ(bytesToRead(absurd), ~std::uint64_t{0});
  EXPECT_NE(errorOf([&] { checkReadBudget(absurd, "a.exr"); }).find("qzfx reads at most 1280 MB"), std::string::npos);
  // Just inside and just outside: 536 bytes a pixel of a one-row ZIP file.
  EXPECT_EQ(errorOf([&] { checkReadBudget(scanlines(2504000, 1, 4, 2, 16), "in.exr"); }), "(no error)");
  EXPECT_NE(errorOf([&] { checkReadBudget(scanlines(2504100, 1, 4, 2, 16), "out.exr"); }).find("needs 1281 MB"),
            std::string::npos);
}

// ---- files ----------------------------------------------------------------------------

#if QZ_HAVE_OPENIMAGEIO

// What a case's file is, as the image library writes it.
struct Written {
  int width, height, channels;
  OIIO::TypeDesc type;
  const char* compression;
  int tile = 0;  // 0: rows
};

// Every sample 0.25, alpha (the fourth channel) 0.5.
void write(const fs::path& file, const Written& w) {
  OIIO::ImageSpec spec(w.width, w.height, w.channels, w.type);
  if (w.channels >= 4) {
    spec.channelnames = {"R", "G", "B", "A"};
    for (int c = 4; c < w.channels; ++c) spec.channelnames.push_back("layer" + std::to_string(c));
    spec.alpha_channel = 3;
  }
  spec.attribute("compression", w.compression);
  if (w.tile) spec.tile_width = spec.tile_height = w.tile;
  std::vector<float> samples(static_cast<std::size_t>(w.width) * w.height * w.channels, 0.25f);
  for (std::size_t i = 3; w.channels >= 4 && i < samples.size(); i += static_cast<std::size_t>(w.channels)) samples[i] = 0.5f;
  auto out = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(out && out->open(file.string(), spec)) << OIIO::geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, samples.data())) << out->geterror();
  ASSERT_TRUE(out->close());
}

void putLE32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The value of an OpenEXR header attribute, rewritten in place.
void patchExr(const fs::path& file, const std::string& name, const std::string& type,
              const std::vector<std::uint32_t>& words) {
  std::string bytes = qz::clitest::readText(file);
  const std::string key = name + '\0' + type + '\0';
  const std::size_t at = bytes.find(key);
  ASSERT_NE(at, std::string::npos) << name;
  for (std::size_t i = 0; i < words.size(); ++i) putLE32(bytes, at + key.size() + 4 + 4 * i, words[i]);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The width and height of a little-endian TIFF's tiles, rewritten in its first directory.
void patchTiffTiles(const fs::path& file, std::uint32_t size) {
  std::string t = qz::clitest::readText(file);
  auto u16 = [&](std::size_t at) { return unsigned(static_cast<unsigned char>(t[at])) | unsigned(static_cast<unsigned char>(t[at + 1])) << 8; };
  ASSERT_EQ(t.compare(0, 4, "II*\0", 4), 0);
  const std::size_t ifd = u16(4) | std::size_t{u16(6)} << 16;
  int patched = 0;
  for (unsigned i = 0; i < u16(ifd); ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) != 322 && u16(entry) != 323) continue;  // TileWidth, TileLength
    if (u16(entry + 2) == 3) t[entry + 8] = static_cast<char>(size & 0xFF), t[entry + 9] = static_cast<char>(size >> 8);
    else putLE32(t, entry + 8, size);
    ++patched;
  }
  ASSERT_EQ(patched, 2);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << t;
}

class HostileHeaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(libraryFormatsAvailable()) << libraryFormatsMissing();
    OIIO::attribute("threads", 1);
  }
  fs::path file(const std::string& name) const { return folder.path() / name; }
  qz::clitest::TempFolder folder;
};

TEST_F(HostileHeaders, AreRefusedInOneLineOrReadWhole) {
  const OIIO::TypeDesc half = OIIO::TypeDesc::HALF;
  struct Case {
    const char* name;
    Written written;
    std::function<void(const fs::path&)> change;  // the header as a hostile file has it
    std::string says;  // empty: read whole, every pixel (0.5, 0.5, 0.5, 0.5) once alpha is divided out
  };
  const auto none = [](const fs::path&) {};
  const auto wider = [](std::uint32_t w) {
    return [w](const fs::path& f) { patchExr(f, "dataWindow", "box2i", {0, 0, w - 1}); };
  };
  const Case cases[] = {
      {"wide-rows-zip.exr", {1000, 2, 4, half, "zip"}, wider(3000000),
       "declares 3000000 x 2 pixels in 4 channels, decoded 16 rows at a time, which needs 1603 MB"},
      {"wide-rows-none.exr", {1000000, 2, 4, half, "none"}, none, ""},
      {"many-channels.exr", {64, 16, 1000, half, "zip"}, none, ""},
      {"many-channels-wide.exr", {64, 16, 1000, half, "zip"}, wider(16384),
       "declares 16384 x 16 pixels in 1000 channels, decoded 16 rows at a time, which needs 2505 MB"},
      {"tiles-beyond.exr", {64, 48, 4, half, "zip", 512}, none, ""},
      {"huge-tiles.exr", {64, 48, 4, half, "zip", 64},
       [](const fs::path& f) { patchExr(f, "tiles", "tiledesc", {16384, 16384}); },
       "declares 64 x 48 pixels in 4 channels, in tiles of 16384 x 16384, which needs 10241 MB"},
      {"huge-tiles.tif", {64, 48, 4, OIIO::TypeDesc::UINT8, "zip", 64}, [](const fs::path& f) { patchTiffTiles(f, 16384); },
       "declares 64 x 48 pixels in 4 channels, in tiles of 16384 x 16384, which needs 5121 MB"},
      // 536 bytes a pixel: the picture's 16, a row of 8 and four 16-row chunks of 8.
      {"just-inside.exr", {2504000, 1, 4, half, "zip"}, none, ""},
      {"just-outside.exr", {2504100, 1, 4, half, "zip"}, none, "which needs 1281 MB to read; qzfx reads at most 1280 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path f = file(c.name);
    write(f, c.written);
    c.change(f);
    if (!c.says.empty()) {
      const std::string error = errorOf([&] { readPicture(f); });
      EXPECT_EQ(error.rfind("cannot read " + f.string() + ": it ", 0), 0u) << error;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      continue;
    }
    const Picture p = readPicture(f);
    EXPECT_EQ(p.width, c.written.width);
    EXPECT_EQ(p.height, c.written.height);
    ASSERT_EQ(p.depth, c.written.type == OIIO::TypeDesc::UINT8 ? FileDepth::U8 : FileDepth::Float);
    std::size_t wrong = 0;
    for (const float v : p.f32) wrong += v != 0.5f;
    EXPECT_EQ(wrong, 0u) << "of " << p.f32.size() << " samples";
    fs::remove(f);
  }
}

#endif  // QZ_HAVE_OPENIMAGEIO

}  // namespace
