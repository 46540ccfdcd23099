// Small pictures made for the handbook's examples, each showing what one or
// two effects are for where the sample artwork cannot: stair-stepped edges,
// anti-aliased drawing, noise, banding, borders between shade colours and a
// lamp-lit night. Every picture is at most 512 pixels wide and the same on
// every run and every system.
#pragma once

#include <span>
#include <string_view>

#include "frame/host_api.h"
#include "host/image.h"

namespace qz::samples {

// Colours the handbook's settings name (alpha, red, green, blue).
// Gradation: two sky colours and a skin colour with its shade.
inline constexpr PF_Pixel8 kSkyHigh{255, 70, 120, 200};
inline constexpr PF_Pixel8 kSkyLow{255, 160, 200, 240};
inline constexpr PF_Pixel8 kSkinShade{255, 234, 180, 150};
// Diffusion: the lamp light of the night picture, its wall and its sky.
inline constexpr PF_Pixel8 kLamp{255, 255, 224, 130};
inline constexpr PF_Pixel8 kNightSky{255, 42, 58, 106};
inline constexpr PF_Pixel8 kWall{255, 138, 106, 88};
// BandingReducer: the banded sky runs from the first colour at the top to the
// second at the bottom in steps of kBandStep levels, kBandHeight rows each.
inline constexpr PF_Pixel8 kBandTop{255, 60, 100, 160};
inline constexpr int kBandStep = 6;
inline constexpr int kBandHeight = 20;
inline constexpr PF_Pixel8 kHill{255, 90, 160, 90};

struct HandbookSample {
  std::string_view name;     // file name without ".png"
  std::string_view purpose;  // one line: what it is for
  host::Image (*make)();
};

// All of them, in a fixed order.
std::span<const HandbookSample> handbookSamples();

// The one called `name`, or nullptr.
const HandbookSample* findHandbookSample(std::string_view name);

}  // namespace qz::samples
