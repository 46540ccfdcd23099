// Smoothing's parameter record, apart from the effect (smoothing.h) because
// the stages' context (context.h) reads it.
#pragma once

namespace qz {

struct SmoothingParams {
  double alphaThreshold;
  double alphaPower;
  double alphaWeight;
  double colorThreshold;
  double colorPower;
  double colorWeight;
};

}  // namespace qz
