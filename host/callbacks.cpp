// The services a plug-in calls: suites, interaction and utility callbacks.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/context.h"

namespace qz::host {
namespace {

thread_local EffectInstance::Impl* tCurrent = nullptr;

constexpr SPErr kSuiteNotFound = 0x53214664;  // 'S!Fd'
constexpr PF_Err kInjectedFault = PF_Err_INTERNAL_STRUCT_DAMAGED;

EffectInstance::Impl& host() { return *tCurrent; }

// ---- handle suite ----------------------------------------------------------------

PF_Handle newHandle(A_HandleSize size) {
  auto& h = host();
  h.record(Service::NewHandle);
  if (h.failing(Service::NewHandle) || size > (A_HandleSize(1) << 32)) return nullptr;
  auto block = std::make_unique<HandleBlock>();
  // Fresh host memory is not zeroed: a plug-in must not rely on it.
  block->bytes.assign(static_cast<std::size_t>(size) + 1, 0xA5);
  block->data = block->bytes.data();
  PF_Handle handle = &block->data;
  h.handles.emplace(handle, std::move(block));
  return handle;
}

void* lockHandle(PF_Handle handle) {
  auto& h = host();
  h.record(Service::LockHandle);
  if (h.failing(Service::LockHandle)) return nullptr;
  auto it = h.handles.find(handle);
  if (it == h.handles.end()) return nullptr;
  ++it->second->locks;
  return it->second->data;
}

void unlockHandle(PF_Handle handle) {
  auto& h = host();
  h.record(Service::UnlockHandle);
  auto it = h.handles.find(handle);
  if (it != h.handles.end() && it->second->locks > 0) --it->second->locks;
}

void disposeHandle(PF_Handle handle) {
  auto& h = host();
  h.record(Service::DisposeHandle);
  h.handles.erase(handle);
}

A_HandleSize handleSize(PF_Handle handle) {
  auto& h = host();
  auto it = h.handles.find(handle);
  return it == h.handles.end() ? 0 : it->second->bytes.size() - 1;
}

const PF_HandleSuite2 kHandleSuite{newHandle, lockHandle, unlockHandle, disposeHandle, handleSize};

// ---- world, colour and utility suites ------------------------------------------------

PF_Err getPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  auto& h = host();
  h.record(Service::GetPixelFormat);
  if (!format) return PF_Err_BAD_CALLBACK_PARAM;
  *format = PF_PixelFormat_INVALID;
  if (h.failing(Service::GetPixelFormat)) return kInjectedFault;
  const KnownWorld* known = h.findWorld(world);
  if (!known) return PF_Err_BAD_CALLBACK_PARAM;
  *format = known->format;
  return PF_Err_NONE;
}
const PF_WorldSuite2 kWorldSuite{getPixelFormat};

PF_Err colorFromDef(PF_ProgPtr, const PF_ParamDef* def, PF_PixelFloat* fp) {
  auto& h = host();
  h.record(Service::ColorFromDef);
  if (!def || !fp) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::ColorFromDef)) return kInjectedFault;
  const PF_Pixel8 c = def->u.cd.value;
  *fp = {c.alpha / 255.0f, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f};
  return PF_Err_NONE;
}
const PF_ColorParamSuite1 kColorSuite{colorFromDef};

A_Err registerWithAegp(AEGP_GlobalRefcon, const A_char*, AEGP_PluginID* id) {
  auto& h = host();
  h.record(Service::RegisterWithAEGP);
  if (!id) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::RegisterWithAEGP)) return kInjectedFault;
  *id = h.nextPluginId++;
  return PF_Err_NONE;
}
const AEGP_UtilitySuite7 kUtilitySuite{registerWithAegp};

A_Err aegpNew(AEGP_PluginID, AEGP_WorldType type, A_long width, A_long height, AEGP_WorldH* world) {
  auto& h = host();
  Call c{Service::AegpNew};
  c.width = width, c.height = height, c.worldType = type;
  h.log.add(c);
  if (!world) return PF_Err_BAD_CALLBACK_PARAM;
  *world = nullptr;
  PixelDepth depth;
  if (h.failing(Service::AegpNew)) return PF_Err_OUT_OF_MEMORY;
  if (!depthFromWorldType(type, depth) || width < 0 || height < 0) return PF_Err_BAD_CALLBACK_PARAM;
  try {
    auto image = std::make_unique<Image>(width, height, depth);
    h.registerWorld(image->world(), depth, pixelFormatOf(depth));
    auto handle = reinterpret_cast<AEGP_WorldH>(image.get());
    h.scratch.emplace(handle, std::move(image));
    *world = handle;
    return PF_Err_NONE;
  } catch (...) {
    return PF_Err_OUT_OF_MEMORY;
  }
}

A_Err aegpDispose(AEGP_WorldH world) {
  auto& h = host();
  h.record(Service::AegpDispose);
  auto it = h.scratch.find(world);
  if (it == h.scratch.end()) return PF_Err_BAD_CALLBACK_PARAM;
  h.worlds.erase(it->second->world().data);
  h.scratch.erase(it);
  return PF_Err_NONE;
}

A_Err aegpFillOut(AEGP_WorldH world, PF_EffectWorld* pf) {
  auto& h = host();
  h.record(Service::AegpFillOut);
  auto it = h.scratch.find(world);
  if (it == h.scratch.end() || !pf) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::AegpFillOut)) return kInjectedFault;
  *pf = it->second->world();
  return PF_Err_NONE;
}

A_Err aegpFastBlur(A_FpLong radius, PF_ModeFlags mode, PF_Quality quality, AEGP_WorldH world) {
  auto& h = host();
  Call c{Service::AegpFastBlur};
  c.radius = radius, c.mode = mode, c.quality = quality;
  h.log.add(c);
  auto it = h.scratch.find(world);
  if (it == h.scratch.end()) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::AegpFastBlur)) return kInjectedFault;
  try {
    fastBlur(*it->second, radius, quality);
  } catch (...) {
    return PF_Err_OUT_OF_MEMORY;
  }
  return PF_Err_NONE;
}
const AEGP_WorldSuite2 kAegpWorldSuite{aegpNew, aegpDispose, aegpFillOut, aegpFastBlur};

// ---- the basic suite -------------------------------------------------------------

const void* suiteByName(const std::string& name, A_long version) {
  if (name == kPFHandleSuite && version == kPFHandleSuiteVersion2) return &kHandleSuite;
  if (name == kPFWorldSuite && version == kPFWorldSuiteVersion2) return &kWorldSuite;
  if (name == kPFColorParamSuite && version == kPFColorParamSuiteVersion1) return &kColorSuite;
  if (name == kAEGPUtilitySuite && version == kAEGPUtilitySuiteVersion7) return &kUtilitySuite;
  if (name == kAEGPWorldSuite && version == kAEGPWorldSuiteVersion2) return &kAegpWorldSuite;
  if (version == kPFSamplingSuiteVersion1) return samplingSuite(name);
  return nullptr;
}

SPErr acquireSuite(const char* name, A_long version, const void** suite) {
  auto& h = host();
  Call c{Service::AcquireSuite};
  c.suite = name ? name : "";
  c.version = version;
  h.log.add(c);
  if (!suite) return kSuiteNotFound;
  *suite = nullptr;
  if (h.failing(Service::AcquireSuite)) return kSuiteNotFound;
  if (std::find(h.hiddenSuites.begin(), h.hiddenSuites.end(), c.suite) != h.hiddenSuites.end()) return kSuiteNotFound;
  const void* found = suiteByName(c.suite, version);
  if (!found) return kSuiteNotFound;
  ++h.suitesHeld[{c.suite, version}];
  *suite = found;
  return 0;
}

SPErr releaseSuite(const char* name, A_long version) {
  auto& h = host();
  Call c{Service::ReleaseSuite};
  c.suite = name ? name : "";
  c.version = version;
  h.log.add(c);
  auto it = h.suitesHeld.find({c.suite, version});
  if (it == h.suitesHeld.end()) return kSuiteNotFound;
  if (--it->second == 0) h.suitesHeld.erase(it);
  // A failed release still ends the plug-in's hold: it did its part.
  return h.failing(Service::ReleaseSuite) ? kSuiteNotFound : 0;
}

// ---- interaction callbacks ----------------------------------------------------------

PF_Err checkoutParam(PF_ProgPtr, PF_ParamIndex index, A_long, A_long, A_u_long, PF_ParamDef* def) {
  auto& h = host();
  Call c{Service::CheckoutParam};
  c.index = index;
  h.log.add(c);
  if (!def) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::CheckoutParam)) return kInjectedFault;
  if (index < 1 || index >= static_cast<PF_ParamIndex>(h.params.size())) return PF_Err_INVALID_INDEX;
  *def = h.params[static_cast<std::size_t>(index)]->def;
  return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr, PF_ParamDef*) { return PF_Err_NONE; }

PF_Err addParam(PF_ProgPtr, PF_ParamIndex, PF_ParamDef* def) {
  auto& h = host();
  Call c{Service::AddParam};
  c.index = static_cast<int>(h.params.size());
  h.log.add(c);
  if (!def) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::AddParam)) return kInjectedFault;
  auto p = std::make_unique<DeclaredParam>();
  p->def = *def;
  p->def.name[PF_MAX_EFFECT_PARAM_NAME_LEN] = '\0';
  if (def->param_type == PF_Param_CHECKBOX && def->u.bd.u.nameptr) {
    p->text = def->u.bd.u.nameptr;
    p->def.u.bd.u.nameptr = p->text.c_str();
  } else if (def->param_type == PF_Param_POPUP && def->u.pd.u.namesptr) {
    p->text = def->u.pd.u.namesptr;
    p->def.u.pd.u.namesptr = p->text.c_str();
  }
  h.params.push_back(std::move(p));
  return PF_Err_NONE;
}

// ---- utility callbacks --------------------------------------------------------------

PF_Err copy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect, PF_Rect* dstRect) {
  auto& h = host();
  h.record(Service::Copy);
  if (h.failing(Service::Copy)) return kInjectedFault;
  return copyRect(h, src, dst, srcRect, dstRect);
}

A_long hostSprintf(A_char* buffer, const A_char* format, ...) {
  host().record(Service::Sprintf);
  if (!buffer || !format) return 0;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
  va_end(args);
  return n;
}

A_char* hostStrcpy(A_char* dest, const A_char* src) {
  host().record(Service::Strcpy);
  if (!dest || !src) return dest;
  return std::strcpy(dest, src);
}

}  // namespace

EffectInstance::Impl* currentInstance() { return tCurrent; }

CallScope::CallScope(EffectInstance::Impl* impl) : previous_(tCurrent) { tCurrent = impl; }
CallScope::~CallScope() { tCurrent = previous_; }

void installCallbacks(EffectInstance::Impl& impl) {
  impl.basic = SPBasicSuite{acquireSuite, releaseSuite};
  impl.utils.copy = copy;
  impl.utils.ansi.sprintf = hostSprintf;
  impl.utils.ansi.strcpy = hostStrcpy;
  impl.in.inter = PF_InteractCallbacks{checkoutParam, checkinParam, addParam};
  impl.in.utils = &impl.utils;
  impl.in.pica_basicP = &impl.basic;
}

}  // namespace qz::host
