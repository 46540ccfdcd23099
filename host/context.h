// The host's state behind one effect instance, and the callbacks that reach it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/boundary.h"
#include "host/fast_blur.h"
#include "host/helper_threads.h"
#include "host/host.h"

namespace qz::host {

struct HandleBlock {
  void* data = nullptr;  // first member: a PF_Handle points here
  std::vector<unsigned char> bytes;
  int locks = 0;
};

struct KnownWorld {
  PixelDepth depth;
  PF_PixelFormat format;
  int width, height;
  A_long rowbytes;
};

struct DeclaredParam {
  PF_ParamDef def{};
  std::string text;  // owned copy of a checkbox label or popup entries
};

struct EffectInstance::Impl {
  EffectInstance* self = nullptr;
  // The records the plug-in reads, each between guard bytes.
  Guarded<PF_InData> inBlock;
  PF_InData& in = inBlock.value;
  Guarded<PF_OutData> outBlock;
  PF_OutData& out = outBlock.value;
  Guarded<PF_UtilCallbacks> utils;
  Guarded<SPBasicSuite> basic;
  // Poisoned unused fields and the write check after each command.
  bool boundaryChecks = boundaryChecksByDefault();
  BoundaryWatch watch;
  std::vector<std::string> boundaryFaults;
  int layerWidth = 0, layerHeight = 0;  // of the render in progress

  std::vector<std::unique_ptr<DeclaredParam>> params;  // [0] is the input layer
  CallLog log;
  FaultPlan faults;
  std::vector<std::string> hiddenSuites;

  // Live resources.
  std::map<PF_Handle, std::unique_ptr<HandleBlock>> handles;
  std::map<std::pair<std::string, int>, int> suitesHeld;
  std::map<const void*, KnownWorld> worlds;  // by pixel base; changed only through register/forgetWorld
  // The world found last: a sampler asks for the same one once per pixel.
  mutable std::pair<const void*, const KnownWorld*> lastWorld{nullptr, nullptr};
  std::map<AEGP_WorldH, std::unique_ptr<Image>> scratch;
  int layersOut = 0;
  int nextPluginId = 1;

  // The render in progress.
  Guarded<PF_EffectWorld> inputBlock;
  PF_EffectWorld& inputWorld = inputBlock.value;
  Guarded<PF_EffectWorld> outputBlock;
  PF_EffectWorld& outputWorld = outputBlock.value;
  bool haveRequest = false;
  PF_RenderRequest request{};
  PF_RenderRequest lastLayerRequest{};
  PF_LRect resultRect{}, maxResultRect{};
  PF_PreRenderOutput lastPreRender{};
  PF_PixelFormat offeredFormat = 0;

  // The fast blur's threads beyond the caller's, kept for the instance's life.
  HelperThreads blurHelpers{maxBlurHelpers()};

  void registerWorld(const PF_EffectWorld& w, PixelDepth depth, PF_PixelFormat format);
  void forgetWorld(const void* data);
  // What fields no plug-in should read hold: poison with the checks on, else nothing.
  void* unusedPointer() const { return boundaryChecks ? kPoisonPointer : nullptr; }
  A_long unusedLong() const { return boundaryChecks ? kPoisonLong : 0; }
  // A world as handed to the plug-in: the image's description, with the fields
  // no plug-in should read poisoned when the checks are on.
  PF_EffectWorld describeWorld(const PF_EffectWorld& w) const;
  // In data as the host fills it before every command.
  void fillInData();
  void poisonOutData();
  // Watches the pixels of a world: nothing outside its rows' pixels may change,
  // nor anything when `readOnly`.
  void watchPixels(const std::string& name, const PF_EffectWorld& w, PixelDepth depth, bool readOnly);
  // The host's record of a world the plug-in hands back, or null when it is
  // none the host gave or claims more than it was given.
  const KnownWorld* findWorld(const PF_EffectWorld* w) const {
    if (!w) return nullptr;
    const KnownWorld* k = lastWorld.second && lastWorld.first == w->data ? lastWorld.second : lookUpWorld(w->data);
    if (!k || w->width > k->width || w->height > k->height || w->rowbytes != k->rowbytes) return nullptr;
    return k;
  }
  const KnownWorld* lookUpWorld(const void* data) const;
  bool failing(Service s) { return faults.use(s); }
  void record(Service s) { log.add(Call{s}); }
};

// The instance whose command is running on this thread; every callback reaches
// its host state through it. CallScope is the one that sets it.
// The sampler asks once per pixel, so the read is inline: on Linux a
// thread_local with no initialiser is a plain load. Windows keeps a slot of
// the system's thread-local storage instead (current_instance.cpp), read
// straight from the thread's environment block where the slot lies in it.
#if defined(_WIN32)
// Where the slot's value lies from the start of the environment block, or 0
// where it cannot be read there (also before the slot is had).
extern const std::size_t gInstanceSlotAt;
EffectInstance::Impl* currentInstanceFromSystem();
inline EffectInstance::Impl* currentInstance() {
  if (gInstanceSlotAt == 0) return currentInstanceFromSystem();
  void* value;
  asm volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"(gInstanceSlotAt));
  return static_cast<EffectInstance::Impl*>(value);
}
#else
extern constinit thread_local EffectInstance::Impl* tCurrentInstance;
inline EffectInstance::Impl* currentInstance() { return tCurrentInstance; }
#endif
void setCurrentInstance(EffectInstance::Impl* impl);

class CallScope {
 public:
  explicit CallScope(EffectInstance::Impl* impl);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  EffectInstance::Impl* previous_;
};

// Fills the callback tables of in data.
void installCallbacks(EffectInstance::Impl& impl);

// Pixel work of the host.
PF_Err copyRect(EffectInstance::Impl& impl, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                const PF_Rect* dstRect);
const void* samplingSuite(const std::string& name);

}  // namespace qz::host
