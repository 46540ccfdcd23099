// Smoothing's parameter record and its table: one group of three sliders for
// alpha edges and one for colour edges.
#pragma once

#include "frame/params.h"

namespace qz {

struct SmoothingParams {
  double alphaThreshold;
  double alphaPower;
  double alphaWeight;
  double colorThreshold;
  double colorPower;
  double colorWeight;
};

inline void describeSmoothing(ParamTable<SmoothingParams>& t) {
  constexpr Range percent{0, 100};
  t.groupStart(makeName("Alpha-AnthiAlias"))
      .floatSlider(makeName("Threshold"), percent, percent, 97, field(&SmoothingParams::alphaThreshold))
      .floatSlider(makeName("Power"), percent, percent, 20, field(&SmoothingParams::alphaPower))
      .floatSlider(makeName("Weight"), percent, percent, 20, field(&SmoothingParams::alphaWeight))
      .groupEnd()
      .groupStart(makeName("Color-AnthiAlias"))
      .floatSlider(makeName("Threshold"), percent, percent, 97, field(&SmoothingParams::colorThreshold))
      .floatSlider(makeName("Power"), percent, percent, 20, field(&SmoothingParams::colorPower))
      .floatSlider(makeName("Weight"), percent, percent, 20, field(&SmoothingParams::colorWeight))
      .groupEnd();
}

}  // namespace qz
