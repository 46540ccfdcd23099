/*
 * Gives the OpenFX tests two routes to one result, so that they can be compared sample by sample.
 * On one route qzfxRender applies textual settings to the compositing-host plug-in and renders; on
 * the other preparedHost readies a host for the bundle's plug-in, and applySettings translates the
 * same texts into the instance's values. putPicture and takePicture carry pictures into and out of
 * the host's images, turning the row order on the way. Everything starts from the shared bundle
 * and the effect's table, which are looked up by the effect's short name.
 */
#include "tests/ofx/ofx_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "cli/effects/param_info.h"
#include "cli/effects/param_keys.h"
#include "cli/effects/param_values.h"
#include "samples/artwork.h"
#include "tests/support/test_support.h"

namespace qz::ofxtest {

const LoadedBundle& bundle() {
  // QZ_OFX_BUNDLE names another bundle, such as a package's, to test instead.
  // Never unloaded, as a host keeps its plug-ins until it ends.
  static const LoadedBundle* b = new LoadedBundle([] {
    // Read once, at the first call, so changing the variable later has no effect. An empty value
    // counts as unset.
    const char* other = std::getenv("QZ_OFX_BUNDLE");
    return std::filesystem::path(other && *other ? other : QZ_OFX_BUNDLE_DIR);
  }());
  return *b;
}

int pluginIndex(const std::string& effect) {
  const std::string id = "org.qzeffects." + effect;
  for (int i = 0; i < bundle().count(); ++i)
    if (const OfxPlugin* p = bundle().plugin(i); p && p->pluginIdentifier == id) return i;
  return -1;
}

// The list is static, so the returned reference stays valid for the whole run. An unknown name
// throws, where pluginIndex returns -1.
const ofx::EffectKind& kindOf(const std::string& effect) {
  static const auto kinds = ofx::effectKinds();
  for (const auto& k : kinds)
    if (k.shortName == effect) return k;
  throw std::logic_error("no effect " + effect);
}

cli::Picture testPicture(int width, int height, cli::FileDepth depth) {
  cli::Picture p = cli::fromRender(samples::artwork(width, height), depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
      // Changes one pixel in five along a row. 7 and 5 share no factor, so each run of five
      // neighbouring columns has exactly one hit, and 3y shifts the pattern from row to row.
      if ((x * 7 + y * 3) % 5 != 0) continue;
      // Flipping the lowest bits moves a sample by at most 3, too little to show but enough to
      // catch a path that goes through 8 bits.
      if (depth == cli::FileDepth::U16) p.u16[i] ^= 1, p.u16[i + 2] ^= 3;
      // Of the chosen pixels only those with an even x + y change, such as (0, 0) and (1, 1), so
      // values outside the range stand beside ordinary ones.
      if (depth == cli::FileDepth::Float && (x + y) % 2 == 0) p.f32[i] = 1.25f, p.f32[i + 1] = -0.125f;
    }
  return p;
}

namespace {

template <class T>
const cli::Samples<T>& samples(const cli::Picture& p) {
  if constexpr (std::is_same_v<T, std::uint8_t>) return p.u8;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return p.u16;
  else return p.f32;
}
template <class T>
cli::Samples<T>& samples(cli::Picture& p) {
  // Casting const away is allowed here because the picture came in as non-const; it spares a
  // second copy of the choice by type.
  return const_cast<cli::Samples<T>&>(samples<T>(static_cast<const cli::Picture&>(p)));
}

// Calls `f` with a zero of the depth's sample type. Only the type matters: the callers recover it
// with decltype and ignore the value.
template <class F>
void withSample(cli::FileDepth d, F&& f) {
  switch (d) {
    case cli::FileDepth::U8: return f(std::uint8_t{});
    case cli::FileDepth::U16: return f(std::uint16_t{});
    case cli::FileDepth::Float: return f(float{});
  }
}

}  // namespace

void putPicture(const cli::Picture& picture, TestImage& image, const OfxRectI& area) {
  withSample(picture.depth, [&](auto t) {
    using T = decltype(t);
    const auto& s = samples<T>(picture);
    // Image rows count upwards and picture rows downwards, so row r goes to y2 - 1 - r: with y2 =
    // 4, row 0 lands at y = 3. Rows are copied singly because the image's may lie further apart.
    // The area must be as large as the picture and the image must have its sample type.
    for (int r = 0; r < picture.height; ++r)
      std::memcpy(image.pixel(area.x1, area.y2 - 1 - r), s.data() + static_cast<std::size_t>(r) * picture.width * 4,
                  static_cast<std::size_t>(picture.width) * 4 * sizeof(T));
  });
}

cli::Picture takePicture(const TestImage& image, const OfxRectI& area, cli::FileDepth depth) {
  // The size comes from the area alone, with exclusive x2 and y2, so a picture put into an area
  // comes back with its rows in the original order.
  cli::Picture p(area.x2 - area.x1, area.y2 - area.y1, depth);
  withSample(depth, [&](auto t) {
    using T = decltype(t);
    auto& s = samples<T>(p);
    for (int r = 0; r < p.height; ++r)
      std::memcpy(s.data() + static_cast<std::size_t>(r) * p.width * 4, image.pixel(area.x1, area.y2 - 1 - r),
                  static_cast<std::size_t>(p.width) * 4 * sizeof(T));
  });
  return p;
}

Settings settingsFor(const std::string& effect) {
  static const std::map<std::string, Settings> settings = {
      {"Smoothing", {}},
      {"Diffusion", {"1=#3a56a8", "3=on", "4=#000000", "36=8", "37=2", "38=1.5", "39=3"}},
      {"Gradation", {"2=135,206,235", "6=250,250,250", "10=255,224,196", "11=2", "14=96,56,44", "15=2", "67=4", "71=2",
                     "72=6", "73=on"}},
      {"PseudoShading", {"8=2", "9=5", "10=1.5", "15=2", "16=4", "17=0.8"}},
      {"ColorChange", {"1=1", "4=on", "5=#60382c", "6=#e6be5a", "9=on", "10=#3a56a8", "11=#c8283c"}},
      {"Keying", {"2=on", "3=#87ceeb", "4=5", "7=on", "8=#28dc5a", "9=2"}},
      {"NoiseCut", {"1=3", "2=40", "3=2"}},
      {"ExpandRegion", {"1=#60382c", "2=2"}},
      // The dither is random by design; without it the effect renders the same every time.
      {"BandingReducer", {"1=4.0", "2=1", "3=3", "4=0"}},
      {"CustomMask", {"1=#ff4080", "2=3"}},
      {"Scroll", {"shiftX=7", "shiftY=-3", "loop=on"}},
      {"Blur", {"1=3", "2=2"}},
  };
  // Throws for an effect without an entry, so a new effect needs one here even if its settings are
  // empty, as for Smoothing.
  return settings.at(effect);
}

cli::Picture qzfxRender(const std::string& effect, cli::Picture picture, const Settings& settings, bool premultiplied,
                        const std::vector<std::pair<int, double>>& sliders) {
  // The effects work on straight alpha. `picture` is a copy, so dividing it leaves the caller's
  // untouched.
  if (premultiplied) cli::unpremultiply(picture);
  auto fx = test::openEffect(effect);
  cli::applySettings(*fx, cli::describeParams(*fx), settings);
  // Set last, so a slider given here overrides a setting of the same parameter.
  for (const auto& [index, value] : sliders) fx->setSlider(index, value);
  const host::Image out = test::render(*fx, cli::toRender(picture, cli::renderDepthOf(picture.depth)));
  cli::Picture result = cli::fromRender(out, picture.depth);
  if (premultiplied) cli::premultiply(result);
  return result;
}

ParamObject& paramOfEntry(TestInstance& instance, const ofx::EffectKind& kind, int index) {
  // Counts the declared entries before `index`, which is the zero-based position wanted. In a
  // table of slider, group, slider, group end, slider, entry 5 has three declared ones before it
  // and so is paramAt(3).
  std::size_t declared = 0;
  for (int i = 1; i < index; ++i)
    if (kind.table[static_cast<std::size_t>(i - 1)].kind != PF_Param_GROUP_END) ++declared;
  return instance.paramAt(declared);
}

void applySettings(TestInstance& instance, const std::string& effect, const Settings& settings) {
  // qzfx reads the settings against the compositing-host plug-in's parameters.
  const auto fx = test::openEffect(effect);
  const auto params = cli::describeParams(*fx);
  const auto& kind = kindOf(effect);
  for (const std::string& text : settings) {
    const cli::Setting s = cli::parseSetting(text);
    const cli::ParamInfo& p = cli::resolveKey(params, s.key);
    const cli::ParamValue v = cli::parseValue(p, s.value);
    ParamObject& o = paramOfEntry(instance, kind, p.index);
    switch (p.kind) {
      case cli::ParamKind::Slider:
      case cli::ParamKind::FloatSlider: o.value[0] = v.number; break;
      case cli::ParamKind::Checkbox: o.value[0] = v.on ? 1 : 0; break;
      // Popup entries count from 1 in qzfx, choices in OpenFX from 0.
      case cli::ParamKind::Popup: o.value[0] = v.entry - 1; break;
      case cli::ParamKind::Colour:
        // OpenFX colours run from 0 to 1, so a channel of 51 becomes 0.2.
        o.value = {v.colour.red / 255.0, v.colour.green / 255.0, v.colour.blue / 255.0};
        break;
      default: throw std::logic_error("setting of a parameter without value: " + text);
    }
  }
}

std::unique_ptr<TestHost> preparedHost(const std::string& effect, HostOptions options) {
  const int n = pluginIndex(effect);
  if (n < 0) throw std::logic_error("the bundle has no " + effect);
  auto host = std::make_unique<TestHost>(bundle(), n, options);
  // An effect that fails to load or describe throws here, so a caller never receives a host that
  // cannot make instances.
  if (!host->prepare()) throw std::runtime_error("cannot load and describe " + effect);
  return host;
}

}  // namespace qz::ofxtest
