/*
 * Gives the tests loaded plug-ins, ready effect instances, repeatable input pictures and a verdict
 * on what a render left behind. A test opens an effect by its short name, renders a picture
 * through it and asks noLeaks, which joins the instance's leaks, boundary faults and unexpected
 * calls into one result. The pixel operators at the end let test assertions compare and print
 * pixels.
 */
#include "tests/support/test_support.h"

#include "host/text.h"

#include <cstring>
#include <map>
#include <ostream>
#include <random>

namespace qz::test {

std::shared_ptr<host::Plugin> plugin(const std::string& name) {
  static std::map<std::string, std::shared_ptr<host::Plugin>> loaded;
  // A new name gets an empty pointer here, which the next line fills. The static map then holds a
  // reference, so later calls share the loaded plug-in.
  auto& p = loaded[name];
  if (!p) p = host::Plugin::load(std::filesystem::path(QZ_PLUGIN_DIR) / ("QZ_" + name + host::pluginExtension()));
  return p;
}

std::shared_ptr<host::Plugin> testPlugin(const std::string& name) {
  static std::map<std::string, std::shared_ptr<host::Plugin>> loaded;
  auto& p = loaded[name];
  // The name is used whole, with no QZ_ put before it as plugin() does.
  if (!p) p = host::Plugin::load(std::filesystem::path(QZ_TEST_PLUGIN_DIR) / (name + host::pluginExtension()));
  return p;
}

std::unique_ptr<host::EffectInstance> openEffect(const std::string& name) {
  auto effect = std::make_unique<host::EffectInstance>(plugin(name));
  effect->setUp();
  // Cleared after set-up, so a test's counts start with its own calls.
  callLog(*effect).clear();
  callLog(*effect).setDetailed(true);
  return effect;
}

std::string fromSjis(const std::string& bytes) { return host::utf8FromSjis(bytes); }

host::Image patternImage(int width, int height, host::PixelDepth depth, unsigned seed) {
  // The standard fixes this generator's sequence, so a seed gives the same picture in every build.
  std::mt19937 rng(seed);
  host::Image image(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned v = rng();
      const int a = int(v & 0xFF), r = int((v >> 8) & 0xFF), g = int((v >> 16) & 0xFF), b = int(v >> 24);
      switch (depth) {
        case host::PixelDepth::U8:
          image.at<PF_Pixel8>(x, y) = {A_u_char(a), A_u_char(r), A_u_char(g), A_u_char(b)};
          break;
        case host::PixelDepth::U16:
          // Full red gives 255 * 128 + 3 = 32643, still within 32768; the offsets leave the
          // multiples of 128.
          image.at<PF_Pixel16>(x, y) = {A_u_short(a * 128), A_u_short(r * 128 + 3), A_u_short(g * 128 + 1),
                                        A_u_short(b * 128)};
          break;
        case host::PixelDepth::F32:
          // Blue can pass 1: 255 / 250 = 1.02.
          image.at<PF_PixelFloat>(x, y) = {a / 255.0f, r / 255.0f, g / 256.0f, b / 250.0f};
          break;
      }
    }
  return image;
}

::testing::AssertionResult noLeaks(const host::EffectInstance& effect) {
  const auto leaks = effect.leaks();
  const auto& faults = boundaryFaults(effect);
  // Counted even when the log keeps no records; the records, where kept, name them.
  if (!leaks.any() && faults.empty() && callLog(effect).count(host::Service::Unexpected) == 0)
    return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << leaks.describe();
  for (const auto& c : callLog(effect).of(host::Service::Unexpected)) failure << "; " << c.what;
  for (const auto& f : faults) failure << "; " << f;
  return failure;
}

host::Image render(host::EffectInstance& effect, const host::Image& input, bool legacy) {
  host::Image out(input.width(), input.height(), input.depth());
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
  // picture is returned even after a failure.
  EXPECT_EQ(legacy ? effect.legacyRender(input, out) : effect.smartRender(input, out), PF_Err_NONE);
  EXPECT_TRUE(noLeaks(effect));
  return out;
}

}  // namespace qz::test

bool operator==(const PF_Pixel8& a, const PF_Pixel8& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool operator==(const PF_Pixel16& a, const PF_Pixel16& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool operator==(const PF_PixelFloat& a, const PF_PixelFloat& b) {
  // Compared by value, not bytes: 0 equals -0, and a NaN channel makes a pixel unequal even to
  // itself.
  return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
std::ostream& operator<<(std::ostream& os, const PF_Pixel8& p) {
  // Without the int casts the 8-bit channels would print as characters.
  return os << "(a" << int(p.alpha) << " r" << int(p.red) << " g" << int(p.green) << " b" << int(p.blue) << ")";
}
std::ostream& operator<<(std::ostream& os, const PF_Pixel16& p) {
  return os << "(a" << p.alpha << " r" << p.red << " g" << p.green << " b" << p.blue << ")";
}
std::ostream& operator<<(std::ostream& os, const PF_PixelFloat& p) {
  return os << "(a" << p.alpha << " r" << p.red << " g" << p.green << " b" << p.blue << ")";
}
