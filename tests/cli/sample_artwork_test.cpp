/*
 * Checks that the generated artwork has the requested size, is repeatable, and offers the colours,
 * transparency and stepped band expected of it. It also compares the sample picture stored in the
 * source tree with a fresh drawing, so changing the drawing code means regenerating that file.
 */
#include <map>
#include <set>
#include <tuple>

#include "cli/image/image_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "samples/artwork.h"
#include "tests/support/test_support.h"

namespace {

using qz::samples::artwork;

auto key(const PF_Pixel8& p) { return std::tuple(int(p.red), int(p.green), int(p.blue)); }

TEST(Artwork, AnySizeGivesAnImageOfThatSize) {
  struct Size {
    int w, h;
  };
  // Zero and negative sides must give an empty side, not a crash: -4 by 3 becomes 0 by 3.
  for (const Size s : {Size{0, 0}, {0, 5}, {5, 0}, {1, 1}, {2, 1}, {1, 2}, {3, 7}, {640, 2}, {2, 360}, {-4, 3}}) {
    const auto image = artwork(s.w, s.h);
    EXPECT_EQ(image.width(), std::max(s.w, 0));
    EXPECT_EQ(image.height(), std::max(s.h, 0));
  }
}

TEST(Artwork, HoldsWhatTheEffectsNeed) {
  const auto image = artwork(320, 180);
  EXPECT_TRUE(image.samePixels(artwork(320, 180)));
  std::map<std::tuple<int, int, int>, int> opaque;
  int clear = 0, soft = 0;
  std::set<int> bandReds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const PF_Pixel8& p = image.at<PF_Pixel8>(x, y);
      if (p.alpha == 0) ++clear;
      else if (p.alpha < 255) ++soft;
      else ++opaque[key(p)];
      // The bottom row lies in the band, and its distinct reds show how many steps the band takes.
      if (y == image.height() - 1) bandReds.insert(p.red);
    }
  using namespace qz::samples;
  for (const PF_Pixel8& c : {kSky, kCloud, kSkin, kHair, kClothes, kLine, kHighlight, kKey})
    EXPECT_GT(opaque[key(c)], 4) << "colour " << int(c.red) << "," << int(c.green) << "," << int(c.blue);
  // At least a tenth of the picture, here more than 5760 pixels, must be fully transparent.
  EXPECT_GT(clear, 320 * 180 / 10);
  EXPECT_GT(soft, 180 * 5);
  // The band steps through many neighbouring levels.
  EXPECT_GE(bandReds.size(), 10u);
  // Only flat fills, lines and the band: a handful of colours, no anti-aliasing.
  EXPECT_LT(opaque.size(), 60u);
}

// The committed sample is the artwork at 640 x 360; regenerate it with
// qz_make_sample when the artwork changes.
TEST(Artwork, CommittedSampleIsCurrent) {
  // Three parent steps lead from this source file through tests/cli and tests to the root of the
  // tree.
  const auto file = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "samples" / "artwork.png";
  const auto picture = qz::cli::readPicture(file);
  EXPECT_TRUE(qz::cli::toRender(picture, qz::host::PixelDepth::U8).samePixels(artwork(640, 360)));
}

}  // namespace
