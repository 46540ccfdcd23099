// What the tests share: the built plug-ins, images and Shift-JIS decoding.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host.h"

namespace qz::test {

// The built plug-in QZ_<name> (cached: each is loaded once per test program).
std::shared_ptr<host::Plugin> plugin(const std::string& name);
// A fresh instance of it, set up (global and parameter setup done).
std::unique_ptr<host::EffectInstance> openEffect(const std::string& name);
// A test-only plug-in from the tests' own plug-in folder.
std::shared_ptr<host::Plugin> testPlugin(const std::string& name);

// Code page 932 bytes to UTF-8, through the system's converter (iconv, or Windows').
std::string fromSjis(const std::string& bytes);

// An image whose pixel (x, y) is f(x, y).
template <class Pixel, class F>
host::Image makeImage(int width, int height, F f, int padding = host::Image::kDefaultRowPadding) {
  constexpr auto depth = sizeof(Pixel) == 4    ? host::PixelDepth::U8
                         : sizeof(Pixel) == 8  ? host::PixelDepth::U16
                                               : host::PixelDepth::F32;
  host::Image image(width, height, depth, padding);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at<Pixel>(x, y) = f(x, y);
  return image;
}

// A deterministic, varied test picture at any depth.
host::Image patternImage(int width, int height, host::PixelDepth depth, unsigned seed = 1);

// Leaks left by the last command, as a test failure message.
::testing::AssertionResult noLeaks(const host::EffectInstance& effect);

}  // namespace qz::test

bool operator==(const PF_Pixel8& a, const PF_Pixel8& b);
bool operator==(const PF_Pixel16& a, const PF_Pixel16& b);
bool operator==(const PF_PixelFloat& a, const PF_PixelFloat& b);
std::ostream& operator<<(std::ostream& os, const PF_Pixel8& p);
std::ostream& operator<<(std::ostream& os, const PF_Pixel16& p);
std::ostream& operator<<(std::ostream& os, const PF_PixelFloat& p);
