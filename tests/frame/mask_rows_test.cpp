// Byte maps of exact colours and the mask rows grown from them, against the
// plain per-pixel definitions, at every depth, widths that end inside and
// outside the blocks the vector paths take, and padded rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "frame/colour_marks.h"
#include "frame/covered_rows.h"
#include "frame/exact_colour.h"
#include "frame/mark_bits.h"
#include "tests/support/test_support.h"

namespace qz {
namespace {

using host::Image;

template <class Pixel>
Pixel randomPixel(std::mt19937& rng) {
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    std::uniform_real_distribution<float> v(-0.25f, 1.25f);
    return {v(rng), v(rng), v(rng), v(rng)};
  } else {
    std::uniform_int_distribution<int> v(0, std::numeric_limits<typename Depth<Pixel>::Channel>::max());
    using C = typename Depth<Pixel>::Channel;
    return {C(v(rng)), C(v(rng)), C(v(rng)), C(v(rng))};
  }
}

// One of the colours with any alpha, one with a single channel nudged (by one
// step at 8 and 16 bits, by less than a rounding step or by one float ulp at
// float), or any pixel at all.
template <class Pixel>
Pixel nearColours(const std::vector<Pixel>& colours, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 3), pick(0, int(colours.size()) - 1), channel(0, 2);
  Pixel p = colours[std::size_t(pick(rng))];
  p.alpha = randomPixel<Pixel>(rng).alpha;
  const int k = kind(rng);
  if (k == 3) return randomPixel<Pixel>(rng);
  if (k == 2) {
    const int ch = channel(rng);
    auto& c = ch == 0 ? p.red : ch == 1 ? p.green : p.blue;
    if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) c = rng() % 2 ? std::nextafter(c, 2.0f) : c + 0.00004f;
    else c = static_cast<typename Depth<Pixel>::Channel>(c + 1);
  }
  return p;
}

template <class Pixel>
void marksMatchSameColour() {
  std::mt19937 rng(3);
  for (int colourCount = 1; colourCount <= 4; ++colourCount)
    for (int width : {0, 1, 3, 7, 8, 15, 16, 17, 33, 70}) {
      std::vector<Pixel> colours;
      for (int i = 0; i < colourCount; ++i) colours.push_back(randomPixel<Pixel>(rng));
      std::vector<Pixel> row(std::size_t(width) + 1);
      for (Pixel& p : row) p = nearColours(colours, rng);
      std::vector<std::uint8_t> got(row.size(), 9);
      ColourMarks<Pixel>(colours).mark(row.data(), width, got.data());
      for (int x = 0; x < width; ++x) {
        const bool want = std::any_of(colours.begin(), colours.end(), [&](const Pixel& c) { return sameColour(row[x], c); });
        ASSERT_EQ(got[std::size_t(x)], want ? 1 : 0) << "width " << width << " colours " << colourCount << " x " << x;
      }
      EXPECT_EQ(got[std::size_t(width)], 9) << "wrote past the row, width " << width;
    }
}

TEST(MaskRows, ColourMarksAreTheSameColourTestAtEveryDepth) {
  marksMatchSameColour<PF_Pixel8>();
  marksMatchSameColour<PF_Pixel16>();
  marksMatchSameColour<PF_PixelFloat>();
}

// The rectangles around each marked pixel, painted one by one. Sparse marks
// leave whole rows, and runs of rows, outside every rectangle.
std::vector<std::uint8_t> painted(const std::vector<std::uint8_t>& marks, int w, int h, int g) {
  std::vector<std::uint8_t> covered(marks.size(), 0);
  if (g < 0) return covered;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (marks[std::size_t(y) * w + x])
        for (int v = std::max(0, y - g); v <= std::min(h - 1, y + g); ++v)
          for (int u = std::max(0, x - g); u <= std::min(w - 1, x + g); ++u) covered[std::size_t(v) * w + u] = 1;
  return covered;
}

template <class Pixel>
void maskRowsArePainted() {
  using C = typename Depth<Pixel>::Channel;
  const C on = test::atDepth<Pixel>(PF_Pixel8{200, 0, 0, 0}).alpha;
  std::mt19937 rng(8);
  std::bernoulli_distribution marked(0.05);
  for (A_u_char off8 : {0, 7})
  for (int w : {1, 2, 3, 4, 5, 9, 23})
    for (int h : {1, 2, 13, 30})
      for (int g : {-1, 0, 1, 2, 50}) {
        const C off = test::atDepth<Pixel>(PF_Pixel8{off8, 0, 0, 0}).alpha;
        std::vector<std::uint8_t> marks(std::size_t(w) * h);
        for (auto& m : marks) m = marked(rng);
        Image mask(w, h, test::depthOf<Pixel>(), 20);
        for (int y = 0; y < h; ++y) std::memset(mask.rowData(y), 0xA5, mask.rowBytes());
        MaskRows<Pixel> rows(mask.world(), on, off);
        forCoverage(marks.data(), w, h, g, [&](int y, const Coverage& c) { rows.write(c, y); });
        rows.finish();
        const std::vector<std::uint8_t> want = painted(marks, w, h, g);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const Pixel expected{want[std::size_t(y) * w + x] ? on : off, 0, 0, 0};
            ASSERT_EQ(std::memcmp(&mask.at<Pixel>(x, y), &expected, sizeof(Pixel)), 0)
                << w << "x" << h << " growth " << g << " off " << int(off8) << " at " << x << "," << y;
          }
          for (std::size_t b = std::size_t(w) * sizeof(Pixel); b < mask.rowBytes(); ++b)
            ASSERT_EQ(mask.rowData(y)[b], 0) << "padding of row " << y;
        }
      }
}

TEST(MaskRows, MaskRowsAreTheRectanglesPaintedOneByOneAtEveryDepth) {
  maskRowsArePainted<PF_Pixel8>();
  maskRowsArePainted<PF_Pixel16>();
  maskRowsArePainted<PF_PixelFloat>();
}

// Marks kept as bits come back as the same bytes and the same runs, for widths
// that end inside and outside a byte and a word; the bits past the width stay
// clear, and the bytes past it are not written.
TEST(MaskRows, MarksKeptAsBitsComeBackAsTheSameBytes) {
  std::mt19937 rng(9);
  for (double density : {0.0, 0.1, 0.5, 0.97, 1.0})
    for (int w : {0, 1, 7, 8, 9, 63, 64, 65, 127, 128, 200}) {
      std::bernoulli_distribution marked(density);
      std::vector<std::uint8_t> marks(static_cast<std::size_t>(w));
      for (auto& m : marks) m = marked(rng);
      std::vector<std::uint64_t> words(markWords(w) + 1, ~std::uint64_t(0));
      packMarks(marks.data(), w, words.data());
      ASSERT_EQ(words.back(), ~std::uint64_t(0)) << "a word past the row, width " << w;
      if (w % 64 != 0) {
        EXPECT_EQ(words[std::size_t(w) / 64] >> (w % 64), 0u) << "bits past the width " << w;
      }
      for (int x = 0; x < w; ++x)
        ASSERT_EQ((words[std::size_t(x) / 64] >> (x % 64)) & 1u, marks[std::size_t(x)]) << "bit " << x;
      std::vector<std::uint8_t> back(std::size_t(w) + 8, 0xA5);
      unpackMarks(words.data(), w, back.data());
      EXPECT_TRUE(std::equal(marks.begin(), marks.end(), back.begin())) << "width " << w;
      EXPECT_TRUE(std::all_of(back.begin() + w, back.end(), [](std::uint8_t b) { return b == 0xA5; })) << "width " << w;
      std::vector<std::pair<int, int>> runs, want;
      forRunsOfMarks(words.data(), w, [&](int s, int e) { runs.emplace_back(s, e); });
      forRunsOf(marks.data(), std::uint8_t(1), 0, w, [&](int s, int e) { want.emplace_back(s, e); });
      EXPECT_EQ(runs, want) << "width " << w << " density " << density;
    }
}

}  // namespace
}  // namespace qz
