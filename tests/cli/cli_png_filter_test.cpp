// The PNG writer picks each row's filter itself and tells the library; the
// file must be the one the library writes when it picks every filter.
#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "cli/image/png_file.h"
#include "cli/image/png_filter_choice.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;

// Bands of three rows of four kinds, so that every filter wins somewhere:
// noise (none), a ramp across (sub), a plane sloping both ways (Paeth), and
// each sample the mean of its left and upper neighbours (average); the first
// row of a band, below another kind, suits "up" or nothing.
Picture mixedPicture(int width, int height, FileDepth depth, unsigned seed) {
  Picture p(width, height, depth);
  std::mt19937 random(seed);
  const unsigned max = depth == FileDepth::U8 ? 255u : 65535u, step = max / 255u;
  const auto at = [&](int x, int y, int c) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
           static_cast<std::size_t>(c);
  };
  const auto get = [&](int x, int y, int c) -> unsigned {
    if (x < 0 || y < 0) return 0;
    return depth == FileDepth::U8 ? p.u8[at(x, y, c)] : p.u16[at(x, y, c)];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y), uc = static_cast<unsigned>(c);
        unsigned v = 0;
        switch (y / 3 % 4) {
          case 0: v = random() % (max + 1); break;
          case 1: v = (ux * 37u + uc * 11u) * step; break;
          case 2: v = (ux * 40u + uy * 50u + uc) * step; break;
          default: v = (get(x - 1, y, c) + get(x, y - 1, c)) >> 1; break;
        }
        v %= max + 1;
        if (depth == FileDepth::U8) p.u8[at(x, y, c)] = static_cast<std::uint8_t>(v);
        else p.u16[at(x, y, c)] = static_cast<std::uint16_t>(v);
      }
  return p;
}

// The library's own choice over all five filters, with the writer's settings.
std::string libraryChoice(const Picture& p) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 6);
  spng_set_option(ctx, SPNG_IMG_WINDOW_BITS, 15);
  spng_set_option(ctx, SPNG_IMG_MEM_LEVEL, 8);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_FILTERED);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  const bool wide = p.depth == FileDepth::U16;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(p.width);
  ihdr.height = static_cast<std::uint32_t>(p.height);
  ihdr.bit_depth = wide ? 16 : 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  const void* samples = wide ? static_cast<const void*>(p.u16.data()) : p.u8.data();
  int err = spng_encode_image(ctx, samples, p.samples() * (wide ? 2 : 1), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  std::size_t length = 0;
  void* png = err ? nullptr : spng_get_png_buffer(ctx, &length, &err);
  std::string bytes(static_cast<const char*>(png), png ? length : 0);
  std::free(png);
  spng_ctx_free(ctx);
  return bytes;
}

TEST(PngFilters, EachRowGetsTheFilterTheLibraryWouldChoose) {
  qz::clitest::TempFolder folder;
  for (const FileDepth depth : {FileDepth::U8, FileDepth::U16})
    for (const int width : {1, 2, 3, 4, 5, 17, 64, 101}) {
      SCOPED_TRACE((depth == FileDepth::U8 ? "8-bit, width " : "16-bit, width ") + std::to_string(width));
      const Picture p = mixedPicture(width, 24, depth, static_cast<unsigned>(width));
      const auto file = folder.path() / "out.png";
      writePng(p, file, file);
      const std::string want = libraryChoice(p);
      ASSERT_FALSE(want.empty());
      EXPECT_TRUE(qz::clitest::readText(file) == want);
    }
}

// The picture above has teeth only if its rows call for different filters.
TEST(PngFilters, MixedRowsCallForEveryFilter) {
  const Picture p = mixedPicture(101, 24, FileDepth::U8, 7);
  const std::vector<std::uint8_t> zeros(101 * 4, 0);
  std::set<PngFilter> chosen;
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* above = y == 0 ? zeros.data() : p.u8.data() + (y - 1) * 101 * 4;
    chosen.insert(choosePngFilter(above, p.u8.data() + y * 101 * 4, 101 * 4, 4));
  }
  EXPECT_EQ(chosen.size(), 5u);
}

}  // namespace
