// A scratch image of the host (an AEGP world) held for one processing call.
//
// It is made with AEGP_New and described with AEGP_FillOutPFEffectWorld, and
// disposed of on every path out of the scope that holds it. When any step fails
// the world is not had: what was obtained is given back at once, world() must
// not be written through, and the caller reports PF_Err_OUT_OF_MEMORY rather
// than a frame it did not make.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "frame/host_api.h"
#include "frame/suites.h"

namespace qz {

// The plug-in id that world calls need, registered anew under the effect's
// name. False when the host gives none.
inline bool registerWithAegp(SuiteHandler& suites, std::string_view name, AEGP_PluginID& id) {
  char text[64] = {};
  std::memcpy(text, name.data(), name.size() < sizeof text - 1 ? name.size() : sizeof text - 1);
  const AEGP_UtilitySuite3& utility = suites.utility();
  id = 0;
  return utility.AEGP_RegisterWithAEGP(nullptr, text, &id) == PF_Err_NONE;
}

class ScratchWorld {
 public:
  // A world of `type` and size width x height under an id already registered.
  ScratchWorld(SuiteHandler& suites, AEGP_PluginID id, AEGP_WorldType type, int width, int height)
      : worlds_(&suites.aegpWorlds()) {
    make(id, type, width, height);
  }
  // The same, registering under `name` first.
  ScratchWorld(SuiteHandler& suites, std::string_view name, AEGP_WorldType type, int width, int height) {
    AEGP_PluginID id = 0;
    if (!registerWithAegp(suites, name, id)) return;
    worlds_ = &suites.aegpWorlds();
    make(id, type, width, height);
  }
  ~ScratchWorld() { release(); }
  ScratchWorld(const ScratchWorld&) = delete;
  ScratchWorld& operator=(const ScratchWorld&) = delete;

  // Whether the world was had and may be used.
  explicit operator bool() const { return handle_ != nullptr; }

  PF_EffectWorld& world() { return world_; }
  const PF_EffectWorld& world() const { return world_; }

  // The host's fast blur of the world, in place; the host's result.
  PF_Err blur(double radius, PF_ModeFlags mode, PF_Quality quality) {
    if (!handle_) return PF_Err_OUT_OF_MEMORY;
    return worlds_->AEGP_FastBlur(radius, mode, quality, handle_);
  }

  // Every byte of the world set to zero, row by row (rows may be padded).
  void clear() {
    if (!handle_) return;
    for (int y = 0; y < world_.height; ++y)
      std::memset(static_cast<char*>(world_.data) + static_cast<std::ptrdiff_t>(y) * world_.rowbytes, 0,
                  static_cast<std::size_t>(world_.rowbytes));
  }

 private:
  static std::size_t pixelBytes(AEGP_WorldType type) {
    switch (type) {
      case AEGP_WorldType_8: return sizeof(PF_Pixel8);
      case AEGP_WorldType_16: return sizeof(PF_Pixel16);
      case AEGP_WorldType_32: return sizeof(PF_PixelFloat);
      default: return 0;
    }
  }

  void make(AEGP_PluginID id, AEGP_WorldType type, int width, int height) {
    AEGP_WorldH handle = nullptr;
    if (width < 0 || height < 0 || pixelBytes(type) == 0) return;
    if (worlds_->AEGP_New(id, type, width, height, &handle) != PF_Err_NONE || !handle) {
      if (handle) worlds_->AEGP_Dispose(handle);
      return;
    }
    PF_EffectWorld w;
    std::memset(&w, 0, sizeof w);
    const bool described = worlds_->AEGP_FillOutPFEffectWorld(handle, &w) == PF_Err_NONE;
    // A world other than the one asked for is not used: nothing may be written
    // past what the host gave.
    const bool fits = described && w.data && w.width == width && w.height == height && w.rowbytes >= 0 &&
                      static_cast<std::size_t>(w.rowbytes) >= pixelBytes(type) * static_cast<std::size_t>(width);
    if (!fits) {
      worlds_->AEGP_Dispose(handle);
      return;
    }
    handle_ = handle;
    world_ = w;
  }

  void release() {
    if (handle_) worlds_->AEGP_Dispose(handle_);
    handle_ = nullptr;
  }

  const AEGP_WorldSuite2* worlds_ = nullptr;
  AEGP_WorldH handle_ = nullptr;
  PF_EffectWorld world_{};
};

}  // namespace qz
