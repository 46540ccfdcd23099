// What the OpenFX tests share: the built bundle, each effect's plug-in in it,
// the test pictures, settings in qzfx's words, and qzfx's own render of a
// picture (its library code and the compositing-host plug-in) to compare with.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/image/picture.h"
#include "ofx/effect_kind.h"
#include "tests/ofx/test_host.h"

namespace qz::ofxtest {

// The bundle the build made (or the one QZ_OFX_BUNDLE names), loaded once per test program.
const LoadedBundle& bundle();
// The bundle's plug-in of an effect ("Keying"), by its identifier; -1 if none.
int pluginIndex(const std::string& effect);
// The effect's table and names as the bundle knows them.
const ofx::EffectKind& kindOf(const std::string& effect);

inline constexpr const char* kFilter = "OfxImageEffectContextFilter";
inline constexpr const char* kGeneral = "OfxImageEffectContextGeneral";

// The depth strings and the file depths qzfx renders them as.
struct TestDepth {
  const char* ofx;
  cli::FileDepth file;
};
inline constexpr TestDepth kDepths[] = {{"OfxBitDepthByte", cli::FileDepth::U8},
                                    {"OfxBitDepthShort", cli::FileDepth::U16},
                                    {"OfxBitDepthFloat", cli::FileDepth::Float}};

// The sample artwork at that size and depth, straight alpha; 16-bit samples
// partly off the 8-bit grid, float samples partly outside 0 ... 1.
cli::Picture testPicture(int width, int height, cli::FileDepth depth);

// A picture's samples into the area of an image (its top row at the area's
// top, as hosts that store rows top-down mean it) and back.
void putPicture(const cli::Picture& picture, TestImage& image, const OfxRectI& area);
cli::Picture takePicture(const TestImage& image, const OfxRectI& area, cli::FileDepth depth);

// Settings as qzfx takes them after --set: "KEY=VALUE".
using Settings = std::vector<std::string>;
// Settings that make each effect do something on the test picture.
Settings settingsFor(const std::string& effect);

// What qzfx renders of the picture with the settings; premultiplied pictures
// are divided before and multiplied after, as qzfx does with OpenEXR files.
// `sliders` are set after the settings, as they are (index, value).
cli::Picture qzfxRender(const std::string& effect, cli::Picture picture, const Settings& settings, bool premultiplied,
                        const std::vector<std::pair<int, double>>& sliders = {});

// The same settings on the instance's parameters (the table entry of each
// setting's parameter and its value as qzfx reads it); `scale` multiplies
// nothing here: the values are the user's.
void applySettings(TestInstance& instance, const std::string& effect, const Settings& settings);

// The declared parameter of table entry `index` (from 1): the entries are
// declared in table order, every one but a group's end.
ParamObject& paramOfEntry(TestInstance& instance, const ofx::EffectKind& kind, int index);

// A host ready to make instances of the effect (load, describe, describe in the filter context).
std::unique_ptr<TestHost> preparedHost(const std::string& effect, HostOptions options = {});

}  // namespace qz::ofxtest
