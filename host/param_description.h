// The description of a plug-in's parameters that the build embeds in it
// (frame/param_description.h gives the format): both names of every entry, its
// settings and a sentence on what it changes, read without running the plug-in.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/host_api.h"

namespace qz::host {

struct DescriptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A text in Japanese and in English, both UTF-8.
struct Bilingual {
  std::string ja, en;
  bool operator==(const Bilingual&) const = default;
};

struct DescribedParam {
  int index = 0;  // the host's index and id
  PF_ParamType kind = PF_Param_GROUP_END;
  int group = 0;  // index of the group the entry lies in, 0 for none
  Bilingual name, about;
  // Sliders.
  double validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0;
  int precision = 0;  // float sliders
  // Slider value, checkbox 0 or 1, popup entry number (1-based).
  double dflt = 0;
  PF_Pixel8 colour{};  // colour default, alpha 255
  Bilingual label;     // checkboxes
  std::vector<std::string> entriesJa, entriesEn;  // popups
};

struct ParamDescription {
  std::string effect;                  // the effect's match name
  std::vector<DescribedParam> params;  // params[i] has index i + 1
};

// Parses and checks the bytes: the format and its version, every entry's
// fields for its kind, indices in order, groups that exist. Throws
// DescriptionError naming the fault.
ParamDescription parseParamDescription(std::span<const std::uint8_t> bytes);

}  // namespace qz::host
