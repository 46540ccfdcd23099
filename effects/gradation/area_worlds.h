// Scratch images for the blurs of single areas, kept for the next area of the
// same size: an image full of small areas then takes a few host worlds, not
// one for each area.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "frame/scratch_world.h"
#include "frame/suites.h"

namespace qz::gradation {

class AreaWorlds {
 public:
  // Worlds of `type` under the registered `id`, together of no more than
  // `budget` pixels unless a single one is larger.
  AreaWorlds(SuiteHandler& suites, AEGP_PluginID id, AEGP_WorldType type, std::size_t budget)
      : suites_(suites), id_(id), type_(type), budget_(budget) {}

  // A world of width x height, its pixels as the last user left them; nullptr
  // when the host gives none. It stays valid until the next call.
  ScratchWorld* get(int width, int height) {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const PF_EffectWorld& w = kept_[i]->world();
      if (w.width == width && w.height == height) {
        std::unique_ptr<ScratchWorld> found = std::move(kept_[i]);
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
        kept_.push_back(std::move(found));
        return kept_.back().get();
      }
    }
    // The least recently used go first, before the new one is made.
    const std::size_t need = pixels(width, height);
    while (!kept_.empty() && (kept_.size() >= kKept || held() + need > budget_)) kept_.erase(kept_.begin());
    auto world = std::make_unique<ScratchWorld>(suites_, id_, type_, width, height);
    if (!*world) return nullptr;
    kept_.push_back(std::move(world));
    return kept_.back().get();
  }

 private:
  static constexpr std::size_t kKept = 16;

  static std::size_t pixels(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  std::size_t held() const {
    std::size_t sum = 0;
    for (const auto& w : kept_) sum += pixels(w->world().width, w->world().height);
    return sum;
  }

  SuiteHandler& suites_;
  AEGP_PluginID id_;
  AEGP_WorldType type_;
  std::size_t budget_;
  std::vector<std::unique_ptr<ScratchWorld>> kept_;  // the most recently used last
};

}  // namespace qz::gradation
