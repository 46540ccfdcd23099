// Every effect on random pictures of awkward sizes and row paddings, with random
// parameter values from each parameter's valid range, at every depth and on both
// render paths: the promises that hold whatever the values must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// A longer run over other pictures, on a developer's machine: QZ_RANDOM_SEED
// and QZ_RANDOM_CASES (cases per effect and path) stand in for kSeed and
// kCasesPerPath. A variable that is not a whole number leaves its default.
unsigned long fromEnvironment(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == '\0' ? value : fallback;
}

// Effects that never write alpha.
const std::set<std::string> kKeepsAlpha = {"Diffusion", "Gradation", "PseudoShading",
                                           "ColorChange", "NoiseCut", "BandingReducer"};
// Effects that only write alpha.
const std::set<std::string> kKeepsColour = {"Keying"};

// Effects whose float colour results are clamped to 0 ... 1 wherever they write
// them, in every blend mode or only in some: the popup at `modeIndex` picks the
// mode (0: no popup, every mode clamps). Diffusion's normal mode does not clamp.
struct FloatClamp {
  const char* effect;
  int modeIndex;
  std::set<int> clampingModes;
};
const FloatClamp kFloatClamps[] = {
    {"Diffusion", 39, {2, 3, 4, 5}},
    {"PseudoShading", 0, {}},
    {"BandingReducer", 0, {}},
};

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

// Pixel p with the colour (not the alpha) of `c` at p's depth.
template <class Pixel>
void takeColour(Pixel& p, PF_Pixel8 c) {
  const Pixel d = qz::test::atDepth<Pixel>(c);
  p.red = d.red, p.green = d.green, p.blue = d.blue;
}

// Random colours, but a third of the pixels (when `palette` is not empty) take
// one of its colours: the effects' colour parameters, so that what they look
// for (targets, line and key colours) occurs and their processing runs.
Image randomImage(Size size, PixelDepth depth, int padding, std::mt19937& rng,
                  const std::vector<PF_Pixel8>& palette = {}) {
  Image image(size.width, size.height, depth, padding);
  std::uniform_int_distribution<int> u8(0, 255), u16(0, 32768);
  std::uniform_real_distribution<float> f(0.0f, 1.0f);
  // Mostly opaque with some transparent and half-transparent pixels, as layers are.
  std::uniform_int_distribution<int> alphaKind(0, 3);
  std::uniform_int_distribution<std::size_t> pick(0, palette.empty() ? 0 : 3 * palette.size() - 1);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const int kind = alphaKind(rng);
      const std::size_t choice = pick(rng);
      const PF_Pixel8* fromPalette = choice < palette.size() ? &palette[choice] : nullptr;
      switch (depth) {
        case PixelDepth::U8: {
          auto& p = image.at<PF_Pixel8>(x, y);
          p = {static_cast<A_u_char>(kind == 0 ? 0 : kind == 1 ? u8(rng) : 255), static_cast<A_u_char>(u8(rng)),
               static_cast<A_u_char>(u8(rng)), static_cast<A_u_char>(u8(rng))};
          if (fromPalette) takeColour(p, *fromPalette);
          break;
        }
        case PixelDepth::U16: {
          auto& p = image.at<PF_Pixel16>(x, y);
          p = {static_cast<A_u_short>(kind == 0 ? 0 : kind == 1 ? u16(rng) : 32768), static_cast<A_u_short>(u16(rng)),
               static_cast<A_u_short>(u16(rng)), static_cast<A_u_short>(u16(rng))};
          if (fromPalette) takeColour(p, *fromPalette);
          break;
        }
        case PixelDepth::F32: {
          auto& p = image.at<PF_PixelFloat>(x, y);
          p = {kind == 0 ? 0.0f : kind == 1 ? f(rng) : 1.0f, f(rng), f(rng), f(rng)};
          if (fromPalette) takeColour(p, *fromPalette);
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

// The colours the effect's colour parameters hold now.
std::vector<PF_Pixel8> colourParams(const qz::host::EffectInstance& e) {
  std::vector<PF_Pixel8> colours;
  for (int i = 1; i < e.paramCount(); ++i)
    if (e.param(i).param_type == PF_Param_COLOR) colours.push_back(e.param(i).u.cd.value);
  return colours;
}

// Whether the effect, with its current settings, clamps float colour results.
bool clampsFloat(const std::string& name, const qz::host::EffectInstance& e) {
  for (const FloatClamp& c : kFloatClamps)
    if (name == c.effect)
      return c.modeIndex == 0 ||
             (c.modeIndex < e.paramCount() && c.clampingModes.count(e.param(c.modeIndex).u.pd.value) > 0);
  return false;
}

// The first float pixel with a colour channel outside 0 ... 1 (or not a
// number), or "" when there is none.
std::string firstOutOfRange(const Image& out) {
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const PF_PixelFloat& p = out.at<PF_PixelFloat>(x, y);
      for (const float v : {p.red, p.green, p.blue})
        if (!(v >= 0.0f && v <= 1.0f)) {
          std::ostringstream s;
          s << "(" << x << "," << y << ") " << p;
          return s.str();
        }
    }
  return "";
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

  const auto seed = static_cast<unsigned>(fromEnvironment("QZ_RANDOM_SEED", kSeed));
  const auto casesPerPath = static_cast<int>(std::min(fromEnvironment("QZ_RANDOM_CASES", kCasesPerPath), 1000000UL));
  std::mt19937 rng(seed);
  int rendered = 0;
  for (const auto& name : names) {
    for (const Path& p : kPaths) {
      for (int c = 0; c < casesPerPath; ++c) {
        // Each case draws from its own seed so a failure can be replayed alone.
        const unsigned caseSeed = rng();
        std::mt19937 caseRng(caseSeed);
        const Size size = randomSize(caseRng);
        const int padding = randomPadding(caseRng);
        auto e = qz::test::openEffect(name);
        const std::string values = randomiseParams(*e, caseRng);
        const Image in = randomImage(size, p.depth, padding, caseRng, colourParams(*e));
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
        // The input's floats lie within 0 ... 1, so every output float does too
        // where the effect clamps what it writes.
        if (p.depth == PixelDepth::F32 && clampsFloat(name, *e)) {
          EXPECT_EQ(firstOutOfRange(out), "") << "a float colour outside 0 ... 1";
        }
      }
    }
  }
  std::cout << "random cases rendered: " << rendered << "\n";
  ::testing::Test::RecordProperty("random_cases", rendered);
}

}  // namespace
