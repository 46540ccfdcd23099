// The host's state behind one effect instance, the state of each command in
// flight, and the callbacks that reach them.
//
// Renders of one instance may run at once on several threads (multi-frame
// rendering), so what a command works with is its own: the records handed to
// the plug-in, the worlds, handles and suites it holds, its watch. Only
// what outlives a command belongs to the instance, and commands touch that
// under the instance's lock, or read it unchanged while they run.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/guarded.h"
#include "host/host.h"
#include "host/watch.h"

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

// How parameters come to be: declared by the plug-in in parameter setup.
struct ParamDeclarations {
  static void clear(ParamValues& v);  // all but the input layer
  // A copy of `def` (its name cut to the host's limit) as the next parameter;
  // a checkbox label or popup entries it points to are copied into `texts`,
  // which keeps them for the instance's life so that every copy of the
  // values can point at them.
  static void add(ParamValues& v, const PF_ParamDef& def, std::vector<std::unique_ptr<std::string>>& texts);
  static void addInputLayer(ParamValues& v);
  static const std::vector<PF_ParamDef>& defs(const ParamValues& v) { return v.defs_; }
  // Whether `v` holds values of the parameters `of` declares.
  static bool sameKinds(const ParamValues& v, const ParamValues& of);
};

// What lives as long as the instance. Set between commands (the public
// setters); read by the commands, which change only what they merge in under
// `lock` when they end.
struct EffectInstance::Impl {
  EffectInstance* self = nullptr;
  ParamValues params;
  std::vector<std::unique_ptr<std::string>> paramTexts;  // what params point to
  PF_SpecVersion version{13, 28};
  // Who watches the commands, or nothing; it is safe for commands at once.
  std::shared_ptr<Watch> watch;
  std::vector<std::string> hiddenSuites;
  bool haveRequest = false;
  PF_RenderRequest request{};
  PF_LRect resultRect{}, maxResultRect{};
  PF_PixelFormat offeredFormat = 0;
  // The out data the plug-in keeps from one command to the next. Commands
  // other than renders get it as it is; a render gets a copy (and leaves its
  // copy here when it ends).
  Guarded<PF_OutData> outBlock;
  PF_OutData& out = outBlock.value;

  // Under the lock: what the commands leave when they end.
  mutable std::mutex lock;
  Leaks leaked;
  PF_RenderRequest lastLayerRequest{};
  PF_PreRenderOutput lastPreRender{};
  int nextPluginId = 1;
  int mostRendersAtOnce = 0;

  // Whether the watch looks at the records the plug-in gets; their fields no
  // plug-in should read then hold poison, else nothing.
  bool checksRecords() const { return watch && watch->checksRecords(); }
  void poisonOutData();
};

// One command in flight (a smart render is one, from its pre-render to the
// disposal of its pre-render data): what the plug-in is handed and what it
// holds. The thread running the command reaches it through currentCall().
struct CallState {
  enum class Kind { Command, Render };
  // The records are filled and the watch started as the instance's says. A render
  // reads `values` (which must outlive the call); other commands the instance's.
  explicit CallState(EffectInstance::Impl& owner, Kind kind = Kind::Command, const ParamValues* values = nullptr);
  // Ends the call (end()) if nothing did.
  ~CallState();
  CallState(const CallState&) = delete;
  CallState& operator=(const CallState&) = delete;

  // Merges the call into its instance: what the plug-in left held (freed
  // here), a render's out data; the watch is told the call ended.
  void end();

  EffectInstance::Impl& instance;
  const Kind kind;
  const ParamValues& params;
  // The records the plug-in reads, each between guard bytes.
  Guarded<PF_InData> inBlock;
  PF_InData& in = inBlock.value;
  Guarded<PF_OutData> renderOut;  // a render's own out data
  Guarded<PF_OutData>& outBlock;  // the one handed over: the instance's, or renderOut
  PF_OutData& out = outBlock.value;
  Guarded<PF_UtilCallbacks> utils;
  Guarded<SPBasicSuite> basic;
  // What watches the call, or null; with checksRecords, every record the
  // plug-in gets is handed over to it and unused fields are poisoned.
  const std::unique_ptr<CallWatch> watch;
  const bool checksRecords;
  int layerWidth = 0, layerHeight = 0;  // of the render
  int rendersAtOnce = 0;                // of the plug-in, while the render ran

  // Live resources.
  std::map<PF_Handle, std::unique_ptr<HandleBlock>> handles;
  std::map<std::pair<std::string, int>, int> suitesHeld;
  std::map<const void*, KnownWorld> worlds;  // by pixel base; changed only through register/forgetWorld
  // The world found last: a sampler asks for the same one once per pixel.
  mutable std::pair<const void*, const KnownWorld*> lastWorld{nullptr, nullptr};
  std::map<AEGP_WorldH, std::unique_ptr<Image>> scratch;
  int layersOut = 0;
  bool layerRequested = false;
  PF_RenderRequest lastLayerRequest{};

  // The render's worlds.
  Guarded<PF_EffectWorld> inputBlock;
  PF_EffectWorld& inputWorld = inputBlock.value;
  Guarded<PF_EffectWorld> outputBlock;
  PF_EffectWorld& outputWorld = outputBlock.value;

  void registerWorld(const PF_EffectWorld& w, PixelDepth depth, PF_PixelFormat format);
  void forgetWorld(const void* data);
  void* unusedPointer() const { return checksRecords ? kPoisonPointer : nullptr; }
  A_long unusedLong() const { return checksRecords ? kPoisonLong : 0; }
  // A world as handed to the plug-in: the image's description, with the fields
  // no plug-in should read poisoned when the checks are on.
  PF_EffectWorld describeWorld(const PF_EffectWorld& w) const;
  // In data as the host fills it before every command.
  void fillInData();
  // Hands the pixels of a world over to the watch: nothing outside its rows'
  // pixels may change, nor anything when `readOnly`.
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
  // Tells the watch of a service call, and asks it whether the call fails.
  void record(const Call& c) {
    if (watch) watch->called(c);
  }
  void record(Service s) {
    if (watch) watch->called(Call{s});
  }
  bool failing(Service s) { return watch && watch->fails(s); }
  // What the call holds now.
  Leaks leaks() const;

 private:
  bool ended_ = false;
};

// The command running on this thread; every callback reaches its state
// through it. CallScope is the one that sets it.
// The sampler asks once per pixel, so the read is inline: on Linux a
// thread_local with no initialiser is a plain load. Windows keeps a slot of
// the system's thread-local storage instead (current_instance.cpp), read
// straight from the thread's environment block where the slot lies in it.
#if defined(_WIN32)
// Where the slot's value lies from the start of the environment block, or 0
// where it cannot be read there (also before the slot is had).
extern const std::size_t gCallSlotAt;
CallState* currentCallFromSystem();
inline CallState* currentCall() {
  if (gCallSlotAt == 0) return currentCallFromSystem();
  void* value;
  asm volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"(gCallSlotAt));
  return static_cast<CallState*>(value);
}
#else
extern constinit thread_local CallState* tCurrentCall;
inline CallState* currentCall() { return tCurrentCall; }
#endif
void setCurrentCall(CallState* call);

class CallScope {
 public:
  explicit CallScope(CallState* call);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  CallState* previous_;
};

EffectInstance::Impl* hostState(EffectInstance& effect);

// Fills the callback tables of a call's in data.
void installCallbacks(CallState& call);

// Pixel work of the host.
PF_Err copyRect(CallState& call, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                const PF_Rect* dstRect);
const void* samplingSuite(const std::string& name);

}  // namespace qz::host
