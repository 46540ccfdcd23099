// A colour's prepared identity test gives the answers of the rounding rule
// itself, above all for float values next to the edges of a step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "frame/exact_colour.h"

namespace {

using qz::ColourMatch;
using qz::sameColour;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values around v, a few representable floats either way.
void around(float v, std::vector<float>& out) {
  float lo = v, hi = v;
  out.push_back(v);
  for (int i = 0; i < 4; ++i) {
    lo = std::nextafter(lo, -kInf), hi = std::nextafter(hi, kInf);
    out.push_back(lo), out.push_back(hi);
  }
}

// Every channel value near where a step of c begins or ends, and values the
// rounding saturates or cannot order.
std::vector<float> probesFor(float c) {
  std::vector<float> out;
  const double k = std::trunc(double(c) * 10000.0 + 0.5);
  for (double edge : {k - 0.5, k + 0.5, k - 1.5, k + 1.5}) around(float(edge / 10000.0), out);
  around(c, out);
  for (float v : {kNaN, kInf, -kInf, 0.0f, -0.0f, 4e5f, -4e5f, 2.2e5f, -2.2e5f, 1.0f, -0.00005f, 0.00005f}) out.push_back(v);
  return out;
}

TEST(ColourMatch, FloatSameAsTheRoundingRule) {
  std::mt19937 rng(7);
  std::vector<float> colours = {0.0f, -0.0f, 1.0f, 0.5f, 0.00005f, -0.00005f, 0.99995f, 1e-9f,
                                kNaN, kInf, -kInf, 3e5f, -3e5f};  // the last five keep the rounding test
  for (int i = 0; i < 40; ++i) colours.push_back(float(std::uniform_int_distribution<int>(0, 255)(rng)) / 255.0f);
  for (int i = 0; i < 40; ++i) colours.push_back(std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng));
  for (float c : colours) {
    const PF_PixelFloat colour{1.0f, c, 0.25f, c};
    const ColourMatch<PF_PixelFloat> match(colour);
    for (float v : probesFor(c))
      for (int channel = 0; channel < 3; ++channel) {
        PF_PixelFloat p = colour;
        p.alpha = 0.0f;  // alpha never takes part
        (channel == 0 ? p.red : channel == 1 ? p.green : p.blue) = v;
        ASSERT_EQ(match(p), sameColour(p, colour)) << "colour " << c << ", channel " << channel << ", value " << v;
      }
  }
}

TEST(ColourMatch, IntegerDepthsCompareTheThreeChannels) {
  const PF_Pixel16 c{5, 100, 32768, 0};
  EXPECT_TRUE(ColourMatch<PF_Pixel16>(c)(PF_Pixel16{0, 100, 32768, 0}));
  EXPECT_FALSE(ColourMatch<PF_Pixel16>(c)(PF_Pixel16{5, 101, 32768, 0}));
  EXPECT_FALSE(ColourMatch<PF_Pixel16>(c)(PF_Pixel16{5, 100, 32767, 0}));
  EXPECT_FALSE(ColourMatch<PF_Pixel16>(c)(PF_Pixel16{5, 100, 32768, 1}));
  const PF_Pixel8 c8{5, 1, 2, 3};
  EXPECT_TRUE(ColourMatch<PF_Pixel8>(c8)(PF_Pixel8{255, 1, 2, 3}));
  EXPECT_FALSE(ColourMatch<PF_Pixel8>(c8)(PF_Pixel8{5, 1, 2, 4}));
}

}  // namespace
