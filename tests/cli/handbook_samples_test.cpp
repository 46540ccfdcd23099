/*
 * Checks that the handbook's sample pictures are repeatable and hold the colours, transparency,
 * noise and banding that its text relies on. Pictures are made once through a cached lookup, and a
 * census sorts their pixels by alpha and colour. The table-driven test compares that census with
 * what each picture should contain, while the noisy and banded pictures get checks of their own.
 */
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "samples/artwork.h"
#include "samples/handbook.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::samples;

using Rgb = std::tuple<int, int, int>;
Rgb rgb(const PF_Pixel8& p) { return {p.red, p.green, p.blue}; }

const qz::host::Image& sample(const std::string& name) {
  // The cache lasts for the whole test program. References to map entries stay valid when others
  // are added, so a test can hold two samples at once.
  static std::map<std::string, qz::host::Image> made;
  auto it = made.find(name);
  if (it == made.end()) {
    const HandbookSample* s = findHandbookSample(name);
    if (!s) ADD_FAILURE() << "no sample " << name;
    // An unknown name is reported as a failure and cached as an empty image, so the caller still
    // gets a valid reference.
    it = made.emplace(name, s ? s->make() : qz::host::Image()).first;
  }
  return it->second;
}

// Soft means alpha from 1 to 254. Colours are counted for fully opaque pixels only.
struct Census {
  std::map<Rgb, int> opaque;  // colours of opaque pixels
  int clear = 0, soft = 0;
};
Census census(const qz::host::Image& image) {
  Census c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const PF_Pixel8& p = image.at<PF_Pixel8>(x, y);
      if (p.alpha == 0) ++c.clear;
      else if (p.alpha < 255) ++c.soft;
      else ++c.opaque[rgb(p)];
    }
  return c;
}

TEST(HandbookSamples, SmallNamedAndTheSameEveryTime) {
  std::set<std::string_view> names;
  for (const HandbookSample& s : handbookSamples()) {
    SCOPED_TRACE(std::string(s.name));
    EXPECT_TRUE(names.insert(s.name).second);
    // Compares addresses: the lookup has to return the table's own entry, not an equal copy.
    EXPECT_EQ(findHandbookSample(s.name), &s);
    const auto image = s.make();
    EXPECT_GT(image.width(), 0);
    EXPECT_GT(image.height(), 0);
    EXPECT_LE(image.width(), 512);
    EXPECT_LE(image.height(), 512);
    EXPECT_TRUE(image.samePixels(s.make()));
  }
  EXPECT_EQ(findHandbookSample("artwork"), nullptr);
  EXPECT_EQ(findHandbookSample(""), nullptr);
}

// What each picture must hold for the handbook's settings and captions to be true.
TEST(HandbookSamples, HoldWhatTheirPicturesShow) {
  struct Case {
    const char* name;
    std::set<Rgb> colours;  // opaque colours that must be there
    bool onlyThese;         // and no other opaque colour
    bool clearAround;       // transparent pixels present
  };
  const Case cases[] = {
      {"stairs", {rgb(kSkin), rgb(kSky), rgb(kClothes), rgb(kLine)}, true, true},
      {"head", {rgb(kSky), rgb(kHair), rgb(kSkin), rgb(kLine), rgb(kKey), rgb(kHighlight)}, true, false},
      {"shades", {rgb(kSkyHigh), rgb(kSkyLow), rgb(kSkin), rgb(kSkinShade), rgb(kLine)}, true, false},
      {"night", {rgb(kLamp), rgb(kNightSky), rgb(kWall), rgb(kLine)}, false, false},
      {"antialiased", {rgb(kSky), rgb(kHair), rgb(kSkin), rgb(kLine)}, false, false},
      {"shades-antialiased", {rgb(kSkyHigh), rgb(kSkyLow), rgb(kSkin), rgb(kSkinShade), rgb(kLine)}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Census got = census(sample(c.name));
    // More than 20 pixels, so a stray dot does not count. The census is const, which rules out
    // operator[] and calls for the count and at pair.
    for (const Rgb& colour : c.colours) EXPECT_GT(got.opaque.count(colour) ? got.opaque.at(colour) : 0, 20);
    EXPECT_EQ(got.soft, 0);
    EXPECT_EQ(got.clear > 0, c.clearAround);
    if (c.onlyThese) {
      // All the listed colours were found above, so equal sizes mean there is no other.
      EXPECT_EQ(got.opaque.size(), c.colours.size());
    }
    // Drawn with anti-aliasing: many in-between colours.
    if (std::string(c.name).ends_with("antialiased")) {
      EXPECT_GT(got.opaque.size(), 40u);
    }
  }
}

// The noise stays within its amplitude, touches nearly every pixel and leaves alpha alone.
TEST(HandbookSamples, NoisyIsTheHeadWithNoise) {
  const auto& head = sample("head");
  const auto& noisy = sample("noisy");
  ASSERT_EQ(noisy.width(), head.width());
  ASSERT_EQ(noisy.height(), head.height());
  int changed = 0, largest = 0;
  for (int y = 0; y < head.height(); ++y)
    for (int x = 0; x < head.width(); ++x) {
      const PF_Pixel8 a = head.at<PF_Pixel8>(x, y), b = noisy.at<PF_Pixel8>(x, y);
      EXPECT_EQ(a.alpha, b.alpha);
      const int d[] = {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)};
      for (int v : d) largest = std::max(largest, v);
      // Adds one per pixel, not per channel: the comparison is made before the addition.
      changed += d[0] + d[1] + d[2] > 0;
    }
  // An exact match, so the noise must reach its limit of 12 somewhere as well as never pass it.
  EXPECT_EQ(largest, 12);
  EXPECT_GT(changed, head.width() * head.height() * 8 / 10);
}

// The sky steps by kBandStep levels every kBandHeight rows, with nothing between.
TEST(HandbookSamples, BandedSkyStepsEvenly) {
  const auto& banded = sample("banded");
  // Column 4 has to be open sky for all of these 100 rows; a hill or line drawn there would break
  // the colour sequence.
  for (int y = 0; y < 100; ++y) {
    const int band = y / kBandHeight;
    const PF_Pixel8 p = banded.at<PF_Pixel8>(4, y);
    EXPECT_EQ(rgb(p), Rgb(kBandTop.red + band * kBandStep, kBandTop.green + band * kBandStep,
                          kBandTop.blue + band * kBandStep))
        << "row " << y;
  }
  // A copy that is not const, so a missing colour reads as 0 and fails the check rather than
  // throwing.
  Census got = census(banded);
  EXPECT_GT(got.opaque[rgb(kLine)], 100);
  EXPECT_GT(got.opaque[rgb(kHill)], 1000);
}

}  // namespace
