// A parameter list shaped like the effects' own: every kind qzfx sets, groups,
// names repeated across groups, names differing only in case, Japanese names,
// and group markers that take no value.
#pragma once

#include <string>
#include <vector>

#include "cli/effects/param_info.h"

namespace qz::fuzz {

inline cli::ParamInfo param(int index, cli::ParamKind kind, std::string name, std::string group = {}, double min = 0,
                            double max = 0, std::vector<std::string> entries = {}) {
  cli::ParamInfo p;
  p.index = index, p.kind = kind, p.name = std::move(name), p.group = std::move(group);
  p.min = min, p.max = max, p.dflt = min;
  p.entries = std::move(entries);
  return p;
}

inline std::vector<cli::ParamInfo> sampleParams() {
  using K = cli::ParamKind;
  return {
      param(1, K::Slider, "shiftX", {}, -1000000, 1000000),
      param(2, K::Slider, "ShiftX", {}, 0, 20),
      param(3, K::Group, "シェード設定"),
      param(4, K::FloatSlider, "範囲", "シェード設定", 0, 100),
      param(5, K::FloatSlider, "トーン", "シェード設定", -1, 1),
      param(6, K::Popup, "効果", "シェード設定", 1, 4, {"乗算", "スクリーン", "加算", "減算"}),
      param(7, K::GroupEnd, ""),
      param(8, K::Group, "ハイライト設定"),
      param(9, K::FloatSlider, "範囲", "ハイライト設定", 0, 100),
      param(10, K::Popup, "効果", "ハイライト設定", 1, 3, {"Low", "high", "HIGH", "extra"}),
      param(11, K::GroupEnd, ""),
      param(12, K::Checkbox, "無視色0実行"),
      param(13, K::Colour, "無視色0"),
      param(14, K::FloatSlider, "光強度", {}, 0, 10),
      param(15, K::Other, "other"),
  };
}

}  // namespace qz::fuzz
