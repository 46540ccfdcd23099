// What the tests share: the built plug-ins, images and Shift-JIS decoding.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "frame/colour.h"
#include "host/check/checks.h"
#include "host/host.h"

namespace qz::test {

// The short names of the twelve effects.
inline constexpr const char* kEffects[] = {"Smoothing", "Diffusion", "Gradation",    "PseudoShading",
                                           "ColorChange", "Keying",  "NoiseCut",     "ExpandRegion",
                                           "BandingReducer", "CustomMask", "Scroll", "Blur"};

// The built plug-in QZ_<name> (cached: each is loaded once per test program).
std::shared_ptr<host::Plugin> plugin(const std::string& name);
// A fresh instance of it, set up (global and parameter setup done), its log
// empty and keeping a record of every call.
std::unique_ptr<host::EffectInstance> openEffect(const std::string& name);
// A test-only plug-in from the tests' own plug-in folder.
std::shared_ptr<host::Plugin> testPlugin(const std::string& name);

// Code page 932 bytes to UTF-8, through the system's converter (iconv, or Windows').
std::string fromSjis(const std::string& bytes);

// The host depth of a pixel type.
template <class Pixel>
constexpr host::PixelDepth depthOf() {
  return sizeof(Pixel) == 4 ? host::PixelDepth::U8 : sizeof(Pixel) == 8 ? host::PixelDepth::U16 : host::PixelDepth::F32;
}

// An 8-bit colour at another depth: the host's 8-to-16 rule, or c / 255 at float.
template <class Pixel>
Pixel atDepth(PF_Pixel8 c) {
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) return c;
  else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return qz::convert8To16(c);
  else return {c.alpha / 255.0f, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f};
}

// An image whose pixel (x, y) is f(x, y).
template <class Pixel, class F>
host::Image makeImage(int width, int height, F f, int padding = host::Image::kDefaultRowPadding) {
  host::Image image(width, height, depthOf<Pixel>(), padding);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at<Pixel>(x, y) = f(x, y);
  return image;
}

// A deterministic, varied test picture at any depth.
host::Image patternImage(int width, int height, host::PixelDepth depth, unsigned seed = 1);

// Leaks left by the last command, calls of host entries no plug-in should call and
// writes outside what a plug-in may write, as a test failure message.
::testing::AssertionResult noLeaks(const host::EffectInstance& effect);

// Renders the input through the effect (smart, or legacy), expecting success and no leaks.
host::Image render(host::EffectInstance& effect, const host::Image& input, bool legacy = false);

}  // namespace qz::test

bool operator==(const PF_Pixel8& a, const PF_Pixel8& b);
bool operator==(const PF_Pixel16& a, const PF_Pixel16& b);
bool operator==(const PF_PixelFloat& a, const PF_PixelFloat& b);
std::ostream& operator<<(std::ostream& os, const PF_Pixel8& p);
std::ostream& operator<<(std::ostream& os, const PF_Pixel16& p);
std::ostream& operator<<(std::ostream& os, const PF_PixelFloat& p);
