// Every effect on random pictures of awkward sizes and row paddings, with random
// parameter values from each parameter's valid range, at every depth and on both
// render paths: the promises that hold whatever the values must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using qz::host::Image;
using qz::host::PixelDepth;

constexpr unsigned kSeed = 20261213;
constexpr int kCasesPerPath = 6;
constexpr unsigned char kGuard = 0xA5;

// Effects that never write alpha.
const std::set<std::string> kKeepsAlpha = {"Diffusion", "Gradation", "PseudoShading",
                                           "ColorChange", "NoiseCut", "BandingReducer"};
// Effects that only write alpha.
const std::set<std::string> kKeepsColour = {"Keying"};

struct Size {
  int width, height;
};

Size randomSize(std::mt19937& rng) {
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: return {0, 0};
    case 1: return {1, 1};
    case 2: return {2, 2};
    case 3: return {3, std::uniform_int_distribution<int>(1, 40)(rng)};
    default: {
      std::uniform_int_distribution<int> w(0, 33), h(0, 26);
      return {2 * w(rng) + 1, 2 * h(rng) + 1};  // odd, up to 67 x 53
    }
  }
}

// Row paddings keep every row aligned for its pixel type.
int randomPadding(std::mt19937& rng) {
  constexpr int paddings[] = {0, 8, 24, 40, 64};
  return paddings[std::uniform_int_distribution<int>(0, 4)(rng)];
}

std::size_t pixelBytes(PixelDepth d) { return qz::host::pixelSize(d); }

void fillGuards(Image& image) {
  const std::size_t used = image.width() * pixelBytes(image.depth());
  for (int y = 0; y < image.height(); ++y)
    std::memset(image.rowData(y) + used, kGuard, image.rowBytes() - used);
}

bool guardsIntact(const Image& image) {
  const std::size_t used = image.width() * pixelBytes(image.depth());
  for (int y = 0; y < image.height(); ++y)
    for (std::size_t i = used; i < image.rowBytes(); ++i)
      if (image.rowData(y)[i] != kGuard) return false;
  return true;
}

Image randomImage(Size size, PixelDepth depth, int padding, std::mt19937& rng) {
  Image image(size.width, size.height, depth, padding);
  std::uniform_int_distribution<int> u8(0, 255), u16(0, 32768);
  std::uniform_real_distribution<float> f(0.0f, 1.0f);
  // Mostly opaque with some transparent and half-transparent pixels, as layers are.
  std::uniform_int_distribution<int> alphaKind(0, 3);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const int kind = alphaKind(rng);
      switch (depth) {
        case PixelDepth::U8: {
          auto& p = image.at<PF_Pixel8>(x, y);
          p = {static_cast<A_u_char>(kind == 0 ? 0 : kind == 1 ? u8(rng) : 255), static_cast<A_u_char>(u8(rng)),
               static_cast<A_u_char>(u8(rng)), static_cast<A_u_char>(u8(rng))};
          break;
        }
        case PixelDepth::U16: {
          auto& p = image.at<PF_Pixel16>(x, y);
          p = {static_cast<A_u_short>(kind == 0 ? 0 : kind == 1 ? u16(rng) : 32768), static_cast<A_u_short>(u16(rng)),
               static_cast<A_u_short>(u16(rng)), static_cast<A_u_short>(u16(rng))};
          break;
        }
        case PixelDepth::F32: {
          auto& p = image.at<PF_PixelFloat>(x, y);
          p = {kind == 0 ? 0.0f : kind == 1 ? f(rng) : 1.0f, f(rng), f(rng), f(rng)};
          break;
        }
      }
    }
  fillGuards(image);
  return image;
}

// Sets every parameter to a random value within its valid range; returns the values.
std::string randomiseParams(qz::host::EffectInstance& e, std::mt19937& rng) {
  std::ostringstream values;
  for (int i = 1; i < e.paramCount(); ++i) {
    const PF_ParamDef& def = e.param(i);
    switch (def.param_type) {
      case PF_Param_SLIDER: {
        const int v = std::uniform_int_distribution<int>(def.u.sd.valid_min, def.u.sd.valid_max)(rng);
        e.setSlider(i, v);
        values << " #" << i << "=" << v;
        break;
      }
      case PF_Param_FLOAT_SLIDER: {
        const double v = std::uniform_real_distribution<double>(def.u.fs_d.valid_min, def.u.fs_d.valid_max)(rng);
        e.setSlider(i, v);
        values << " #" << i << "=" << v;
        break;
      }
      case PF_Param_CHECKBOX: {
        const bool v = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        e.setCheckbox(i, v);
        values << " #" << i << "=" << v;
        break;
      }
      case PF_Param_POPUP: {
        const int v = std::uniform_int_distribution<int>(1, std::max<int>(1, def.u.pd.num_choices))(rng);
        e.setPopup(i, v);
        values << " #" << i << "=" << v;
        break;
      }
      case PF_Param_COLOR: {
        std::uniform_int_distribution<int> c(0, 255);
        const PF_Pixel8 v{255, static_cast<A_u_char>(c(rng)), static_cast<A_u_char>(c(rng)),
                          static_cast<A_u_char>(c(rng))};
        e.setColor(i, v);
        values << " #" << i << "=(" << int(v.red) << "," << int(v.green) << "," << int(v.blue) << ")";
        break;
      }
      default:
        break;
    }
  }
  return values.str();
}

// The first pixel where the chosen channels differ, or "" when none does.
template <class Pixel>
std::string firstChange(const Image& in, const Image& out, bool alpha, bool colour) {
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      const Pixel& a = in.at<Pixel>(x, y);
      const Pixel& b = out.at<Pixel>(x, y);
      const bool changed = (alpha && std::memcmp(&a.alpha, &b.alpha, sizeof a.alpha) != 0) ||
                           (colour && (std::memcmp(&a.red, &b.red, sizeof a.red) != 0 ||
                                       std::memcmp(&a.green, &b.green, sizeof a.green) != 0 ||
                                       std::memcmp(&a.blue, &b.blue, sizeof a.blue) != 0));
      if (changed) {
        std::ostringstream s;
        s << "(" << x << "," << y << ") " << a << " -> " << b;
        return s.str();
      }
    }
  return "";
}

std::string firstChange(const Image& in, const Image& out, bool alpha, bool colour) {
  switch (in.depth()) {
    case PixelDepth::U8: return firstChange<PF_Pixel8>(in, out, alpha, colour);
    case PixelDepth::U16: return firstChange<PF_Pixel16>(in, out, alpha, colour);
    case PixelDepth::F32: return firstChange<PF_PixelFloat>(in, out, alpha, colour);
  }
  return "";
}

struct Path {
  PixelDepth depth;
  bool legacy;
};
constexpr Path kPaths[] = {{PixelDepth::U8, false},
                           {PixelDepth::U16, false},
                           {PixelDepth::F32, false},
                           {PixelDepth::U8, true},
                           {PixelDepth::U16, true}};

TEST(RandomInputs, EveryEffectKeepsItsPromises) {
  std::vector<std::string> names;
  for (const auto& file : qz::host::findPlugins(QZ_PLUGIN_DIR)) names.push_back(qz::host::Plugin::load(file)->shortName());
  ASSERT_FALSE(names.empty());
  for (const auto& n : kKeepsAlpha) EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

  std::mt19937 rng(kSeed);
  int rendered = 0;
  for (const auto& name : names) {
    for (const Path& p : kPaths) {
      for (int c = 0; c < kCasesPerPath; ++c) {
        // Each case draws from its own seed so a failure can be replayed alone.
        const unsigned caseSeed = rng();
        std::mt19937 caseRng(caseSeed);
        const Size size = randomSize(caseRng);
        const int padding = randomPadding(caseRng);
        auto e = qz::test::openEffect(name);
        const std::string values = randomiseParams(*e, caseRng);
        const Image in = randomImage(size, p.depth, padding, caseRng);
        const Image original = in;
        const int outPadding = randomPadding(caseRng);
        Image out = randomImage(size, p.depth, outPadding, caseRng);

        std::ostringstream where;
        where << name << (p.legacy ? " legacy " : " smart ") << qz::host::depthName(p.depth) << " " << size.width
              << "x" << size.height << " paddings " << padding << "/" << outPadding << ", case seed " << caseSeed << ", params" << values;
        SCOPED_TRACE(where.str());

        const PF_Err err = p.legacy ? e->legacyRender(in, out) : e->smartRender(in, out);
        ++rendered;
        EXPECT_EQ(err, PF_Err_NONE);
        EXPECT_TRUE(qz::test::noLeaks(*e));
        EXPECT_TRUE(guardsIntact(out)) << "a write beyond the output's rows";
        EXPECT_TRUE(guardsIntact(in)) << "a write into the input";
        EXPECT_TRUE(in.samePixels(original)) << "the input was changed";
        if (kKeepsAlpha.count(name)) {
          EXPECT_EQ(firstChange(in, out, true, false), "") << "alpha changed";
        }
        if (kKeepsColour.count(name)) {
          EXPECT_EQ(firstChange(in, out, false, true), "") << "colour changed";
        }
      }
    }
  }
  std::cout << "random cases rendered: " << rendered << "\n";
  ::testing::Test::RecordProperty("random_cases", rendered);
}

}  // namespace
