// What one render of the smoothing works with: the two worlds, the processed
// size, the limits, curves and stretches of both stages.
#pragma once

#include <cstdint>

#include "effects/smoothing/arith.h"
#include "effects/smoothing/curves.h"
#include "effects/smoothing/params.h"

namespace qz::smoothing {

// Slider values held to their valid range, so that no record the host could
// hand over reaches past a table or past the image.
struct Settings {
  double alphaThreshold, alphaPower, alphaWeight;
  double colorThreshold, colorPower, colorWeight;

  static double percent(double v) { return v >= 0 ? (v <= 100 ? v : 100) : 0; }
  static Settings from(const SmoothingParams& p) {
    return {percent(p.alphaThreshold), percent(p.alphaPower), percent(p.alphaWeight),
            percent(p.colorThreshold), percent(p.colorPower), percent(p.colorWeight)};
  }
  double alphaStretch() const { return alphaPower / 100 / 5 + 1; }
  double colorStretch() const { return colorPower / 100 / 5 + 1; }
};

// The curves of one render, built from its settings.
inline CurveSet makeCurves(const Settings& s) {
  CurveSet set;
  buildCurve(set.alpha, set.sine, s.alphaWeight / 100, s.alphaStretch());
  buildCurve(set.colour, set.sine, s.colorWeight / 100, s.colorStretch());
  return set;
}

template <class Pixel>
struct Context {
  using A = Arith<Pixel>;
  using Channel = typename A::Channel;
  using Limit = typename A::Limit;

  const PF_EffectWorld& in;
  PF_EffectWorld& out;
  int width, height;
  Limit alphaLimit, colourLimit;
  double alphaStretch, colourStretch, colourWeight;
  const Curve& alphaCurve;
  const Curve& colourCurve;

  Context(const PF_EffectWorld& input, PF_EffectWorld& output, int w, int h, const Settings& s,
          const CurveSet& curves)
      : in(input),
        out(output),
        width(w),
        height(h),
        alphaLimit(A::alphaLimit(s.alphaThreshold)),
        colourLimit(A::colourLimit(s.colorThreshold)),
        alphaStretch(s.alphaStretch()),
        colourStretch(s.colorStretch()),
        colourWeight(s.colorWeight / 100),
        alphaCurve(curves.alpha),
        colourCurve(curves.colour) {}

  const Pixel& src(int x, int y) const { return row<Pixel>(in, y)[x]; }
  Pixel& dst(int x, int y) const { return row<Pixel>(out, y)[x]; }

  bool alphaDiffers(Channel a, Channel b) const { return A::alphaDiffers(a, b, alphaLimit); }
  bool colourDiffers(const Pixel& p, const Pixel& q) const { return A::colourDiffers(p, q, colourLimit); }
};

// The two ways of looking at the input that the run measurement shares: by
// alpha, and by colour (red, green and blue).
template <class Pixel>
struct AlphaProbe {
  using Value = typename Depth<Pixel>::Channel;
  const Context<Pixel>& c;
  Value at(int x, int y) const { return c.src(x, y).alpha; }
  bool differs(Value a, Value b) const { return c.alphaDiffers(a, b); }
  bool same(Value a, Value b) const { return !differs(a, b); }
};

template <class Pixel>
struct ColourProbe {
  using Value = Pixel;
  const Context<Pixel>& c;
  const Pixel& at(int x, int y) const { return c.src(x, y); }
  bool differs(const Pixel& a, const Pixel& b) const { return c.colourDiffers(a, b); }
  bool same(const Pixel& a, const Pixel& b) const { return !differs(a, b); }
};

}  // namespace qz::smoothing
