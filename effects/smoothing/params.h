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
  // The two stages take the same three settings in a group each; they say
  // the same of each setting.
  auto stage = [&](const char* group, const char* aboutJa, const char* aboutEn, Field threshold, Field power,
                   Field weight) {
    t.groupStart(names(group))
        .about(aboutJa, aboutEn)
        .floatSlider(names("Threshold"), percent, percent, 97, threshold)
        .about("どれだけ小さな段差までエッジとみなすか。大きいほど敏感で、100 ではわずかな差もエッジ、0 ではどこもエッジになりません。",
               "How small a step still counts as an edge: higher is more sensitive; at 100 any difference is an "
               "edge, at 0 nothing is.")
        .floatSlider(names("Power"), percent, percent, 20, power)
        .about("段差に沿って置くランプを長くし、そのカーブを強めます（最大 20 %、0 では測った長さのまま）。",
               "Lengthens the ramps laid along stepped edges and steepens their curve, by up to 20 % (0 keeps "
               "them as measured).")
        .floatSlider(names("Weight"), percent, percent, 20, weight)
        .about("ランプのカーブを直線（0）となめらかなサイン状の形（100）の間で混ぜます。",
               "Blends the ramps' curve between a straight line (0) and an eased sine shape (100).")
        .groupEnd();
  };
  using P = SmoothingParams;
  stage("Alpha-AnthiAlias", "レイヤーのアルファ（輪郭）の階段状のエッジを滑らかにする設定。",
        "Settings for smoothing the stair-stepped edges of the layer's alpha, its outline.", field(&P::alphaThreshold),
        field(&P::alphaPower), field(&P::alphaWeight));
  stage("Color-AnthiAlias", "レイヤー内部の色と色の間の階段状のエッジを滑らかにする設定。アルファは変えません。",
        "Settings for smoothing stair-stepped edges between colours inside the layer; alpha is left alone.",
        field(&P::colorThreshold), field(&P::colorPower), field(&P::colorWeight));
}

}  // namespace qz
