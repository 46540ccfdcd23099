// The services a plug-in calls: suites, interaction and utility callbacks.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/context.h"
#include "host/blur/fast_blur.h"
#include "host/render_gate.h"
#include "host/unexpected.h"

namespace qz::host {
namespace {

constexpr SPErr kSuiteNotFound = 0x53214664;  // 'S!Fd'
constexpr PF_Err kInjectedFault = PF_Err_INTERNAL_STRUCT_DAMAGED;

// The state is found through currentCall() because the plug-in's function pointers carry no host
// argument. There is no null test, so a service that uses this must run while a CallScope has a
// call set.
CallState& host() { return *currentCall(); }

// ---- handle suite ----------------------------------------------------------------

PF_Handle newHandle(A_HandleSize size) {
  auto& h = host();
  // Declared ahead of the work so that its lifetime spans the whole function, failure returns
  // included.
  ServiceTimer timer(h.watch.get(), Service::NewHandle);
  h.record(Service::NewHandle);
  // failing() is asked first, so it is consulted even for a size that is then refused. A size of
  // exactly 2^32 still passes this test.
  if (h.failing(Service::NewHandle) || size > (A_HandleSize(1) << 32)) return nullptr;
  auto block = std::make_unique<HandleBlock>();
  // Fresh host memory is not zeroed: a plug-in must not rely on it.
  block->bytes.assign(static_cast<std::size_t>(size) + 1, 0xA5);
  block->data = block->bytes.data();
  // The handle is the address of the block's data member, so the plug-in reaches the bytes by
  // dereferencing it once. The block must stay where it was built for as long as the handle is in
  // use.
  PF_Handle handle = &block->data;
  h.handles.emplace(handle, std::move(block));
  return handle;
}

void* lockHandle(PF_Handle handle) {
  auto& h = host();
  h.record(Service::LockHandle);
  if (h.failing(Service::LockHandle)) return nullptr;
  auto it = h.handles.find(handle);
  // A handle is looked up by its address before anything is read through it, so null or an already
  // disposed handle gives null here.
  if (it == h.handles.end()) return nullptr;
  ++it->second->locks;
  return it->second->data;
}

void unlockHandle(PF_Handle handle) {
  auto& h = host();
  h.record(Service::UnlockHandle);
  auto it = h.handles.find(handle);
  // An unlock without a matching lock is ignored, which keeps the count from going below zero.
  if (it != h.handles.end() && it->second->locks > 0) --it->second->locks;
}

void disposeHandle(PF_Handle handle) {
  auto& h = host();
  ServiceTimer timer(h.watch.get(), Service::DisposeHandle);
  h.record(Service::DisposeHandle);
  // Erasing by key does nothing for an unknown handle. The lock count plays no part.
  h.handles.erase(handle);
}

A_HandleSize handleSize(PF_Handle handle) {
  auto& h = host();
  auto it = h.handles.find(handle);
  // Takes off the extra byte newHandle adds: a request for 10 bytes stores 11 and reports 10. The
  // extra byte also gives a zero-sized handle real storage. An unknown handle reports 0, just as
  // an empty one does.
  return it == h.handles.end() ? 0 : it->second->bytes.size() - 1;
}

// Filled by position, so the order here must follow the members of PF_HandleSuite1.
const PF_HandleSuite1 kHandleSuite{newHandle,  lockHandle, unlockHandle, disposeHandle,
                                   handleSize, QZ_UNEXPECTED_FN(PF_HandleSuite1, host_resize_handle)};

// ---- world, colour and utility suites ------------------------------------------------

PF_Err getPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  auto& h = host();
  h.record(Service::GetPixelFormat);
  if (!format) return PF_Err_BAD_CALLBACK_PARAM;
  *format = PF_PixelFormat_INVALID;
  // The output already holds the invalid format at this point, so the error returns below leave a
  // defined value behind.
  if (h.failing(Service::GetPixelFormat)) return kInjectedFault;
  const KnownWorld* known = h.findWorld(world);
  // The answer comes from the worlds registered with this call, not from the fields of the struct
  // passed in, so a world the call does not know is an error.
  if (!known) return PF_Err_BAD_CALLBACK_PARAM;
  *format = known->format;
  return PF_Err_NONE;
}
const PF_WorldSuite2 kWorldSuite{QZ_UNEXPECTED_FN(PF_WorldSuite2, PF_NewWorld),
                                 QZ_UNEXPECTED_FN(PF_WorldSuite2, PF_DisposeWorld), getPixelFormat};

PF_Err colorFromDef(PF_ProgPtr, const PF_ParamDef* def, PF_PixelFloat* fp) {
  auto& h = host();
  h.record(Service::ColorFromDef);
  if (!def || !fp) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::ColorFromDef)) return kInjectedFault;
  // The colour member of the union is read without looking at the parameter's type, so def must be
  // a colour parameter. Each channel maps 0..255 to 0..1: 51 becomes 0.2 and 255 becomes 1.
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
  // The counter belongs to the instance, which commands running at once share; without the lock
  // two of them could be given the same id.
  const std::lock_guard hold(h.instance.lock);
  *id = h.instance.nextPluginId++;
  return PF_Err_NONE;
}
AEGP_UtilitySuite3 makeUtilitySuite() {
  // Starts with null entries and is then filled by name, so order does not matter here, but an
  // entry left out of the list would stay null.
  AEGP_UtilitySuite3 u{};
  QZ_UNEXPECTED(u, AEGP_ReportInfo);
  QZ_UNEXPECTED(u, AEGP_GetDriverPluginInitFuncVersion);
  QZ_UNEXPECTED(u, AEGP_GetDriverImplementationVersion);
  QZ_UNEXPECTED(u, AEGP_StartQuietErrors);
  QZ_UNEXPECTED(u, AEGP_EndQuietErrors);
  QZ_UNEXPECTED(u, AEGP_StartUndoGroup);
  QZ_UNEXPECTED(u, AEGP_EndUndoGroup);
  u.AEGP_RegisterWithAEGP = registerWithAegp;
  QZ_UNEXPECTED(u, AEGP_GetMainHWND);
  QZ_UNEXPECTED(u, AEGP_ShowHideAllFloaters);
  QZ_UNEXPECTED(u, AEGP_PaintPalGetForeColor);
  QZ_UNEXPECTED(u, AEGP_PaintPalGetBackColor);
  QZ_UNEXPECTED(u, AEGP_PaintPalSetForeColor);
  QZ_UNEXPECTED(u, AEGP_PaintPalSetBackColor);
  QZ_UNEXPECTED(u, AEGP_CharPalGetFillColor);
  QZ_UNEXPECTED(u, AEGP_CharPalGetStrokeColor);
  QZ_UNEXPECTED(u, AEGP_CharPalSetFillColor);
  QZ_UNEXPECTED(u, AEGP_CharPalSetStrokeColor);
  QZ_UNEXPECTED(u, AEGP_CharPalIsFillColorUIFrontmost);
  QZ_UNEXPECTED(u, AEGP_ConvertFpLongToHSFRatio);
  QZ_UNEXPECTED(u, AEGP_ConvertHSFRatioToFpLong);
  QZ_UNEXPECTED(u, AEGP_CauseIdleRoutinesToBeCalled);
  QZ_UNEXPECTED(u, AEGP_GetSuppressInteractiveUI);
  QZ_UNEXPECTED(u, AEGP_WriteToOSConsole);
  QZ_UNEXPECTED(u, AEGP_WriteToDebugLog);
  return u;
}
// Built once and kept for the life of the program, as plug-ins are handed its address rather than
// a copy.
const AEGP_UtilitySuite3 kUtilitySuite = makeUtilitySuite();

A_Err aegpNew(AEGP_PluginID, AEGP_WorldType type, A_long width, A_long height, AEGP_WorldH* world) {
  auto& h = host();
  ServiceTimer timer(h.watch.get(), Service::AegpNew);
  Call c{Service::AegpNew};
  // The arguments are recorded before they are checked, so a refused request shows up in the log
  // too.
  c.width = width, c.height = height, c.worldType = type;
  h.record(c);
  if (!world) return PF_Err_BAD_CALLBACK_PARAM;
  *world = nullptr;
  PixelDepth depth;
  // A planned failure gives the same error as a real failed allocation below, not kInjectedFault,
  // so the plug-in's out-of-memory path is the one that runs.
  if (h.failing(Service::AegpNew)) return PF_Err_OUT_OF_MEMORY;
  // depth is set by this call and may be used only once it has returned true. A width or height of
  // zero passes; negative ones do not.
  if (!depthFromWorldType(type, depth) || width < 0 || height < 0) return PF_Err_BAD_CALLBACK_PARAM;
  try {
    // A world of the size and depth asked for is all the contract promises; the
    // plug-ins clear their worlds themselves.
    auto image = std::make_unique<Image>(width, height, depth, Image::kDefaultRowPadding, Image::Contents::Unset);
    // Registering the world is what lets getPixelFormat answer for it later; aegpDispose takes the
    // entry out again.
    h.registerWorld(image->world(), depth, pixelFormatOf(depth));
    // The image's address serves as an opaque key into scratch. It has to be read before the next
    // line moves the pointer away.
    auto handle = reinterpret_cast<AEGP_WorldH>(image.get());
    h.scratch.emplace(handle, std::move(image));
    *world = handle;
    return PF_Err_NONE;
  } catch (...) {
    // Exceptions must not travel into the plug-in through a C interface, so whatever was thrown
    // becomes an error code.
    return PF_Err_OUT_OF_MEMORY;
  }
}

A_Err aegpDispose(AEGP_WorldH world) {
  auto& h = host();
  ServiceTimer timer(h.watch.get(), Service::AegpDispose);
  h.record(Service::AegpDispose);
  auto it = h.scratch.find(world);
  if (it == h.scratch.end()) return PF_Err_BAD_CALLBACK_PARAM;
  // The registration is found by the pixel address, which has to be read from the image before the
  // erase destroys it.
  h.forgetWorld(it->second->world().data);
  h.scratch.erase(it);
  return PF_Err_NONE;
}

A_Err aegpFillOut(AEGP_WorldH world, PF_EffectWorld* pf) {
  auto& h = host();
  h.record(Service::AegpFillOut);
  auto it = h.scratch.find(world);
  if (it == h.scratch.end() || !pf) return PF_Err_BAD_CALLBACK_PARAM;
  // Asked after the arguments are checked, so a call with an unknown world or a null output never
  // reaches the fault plan.
  if (h.failing(Service::AegpFillOut)) return kInjectedFault;
  *pf = h.describeWorld(it->second->world());
  return PF_Err_NONE;
}

A_Err aegpFastBlur(A_FpLong radius, PF_ModeFlags mode, PF_Quality quality, AEGP_WorldH world) {
  auto& h = host();
  ServiceTimer timer(h.watch.get(), Service::AegpFastBlur);
  Call c{Service::AegpFastBlur};
  c.radius = radius, c.mode = mode, c.quality = quality;
  h.record(c);
  auto it = h.scratch.find(world);
  if (it == h.scratch.end()) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::AegpFastBlur)) return kInjectedFault;
  try {
    // The blur is given the scratch image's own pixels and the number of renders under way; no
    // second world takes the result.
    fastBlur(it->second->pixels(), radius, quality, 0, rendersUnderWay());
  } catch (...) {
    return PF_Err_OUT_OF_MEMORY;
  }
  return PF_Err_NONE;
}
AEGP_WorldSuite2 makeAegpWorldSuite() {
  AEGP_WorldSuite2 w{};
  w.AEGP_New = aegpNew;
  w.AEGP_Dispose = aegpDispose;
  QZ_UNEXPECTED(w, AEGP_GetType);
  QZ_UNEXPECTED(w, AEGP_GetSize);
  QZ_UNEXPECTED(w, AEGP_GetRowBytes);
  QZ_UNEXPECTED(w, AEGP_GetBaseAddr8);
  QZ_UNEXPECTED(w, AEGP_GetBaseAddr16);
  w.AEGP_FillOutPFEffectWorld = aegpFillOut;
  w.AEGP_FastBlur = aegpFastBlur;
  QZ_UNEXPECTED(w, AEGP_NewPlatformWorld);
  QZ_UNEXPECTED(w, AEGP_DisposePlatformWorld);
  QZ_UNEXPECTED(w, AEGP_NewReferenceFromPlatformWorld);
  return w;
}
const AEGP_WorldSuite2 kAegpWorldSuite = makeAegpWorldSuite();

// ---- the basic suite -------------------------------------------------------------

const void* suiteByName(const std::string& name, A_long version) {
  // Name and version must both match. A known name with another version falls through to the end
  // and is not found.
  if (name == kPFHandleSuite && version == kPFHandleSuiteVersion1) return &kHandleSuite;
  if (name == kPFWorldSuite && version == kPFWorldSuiteVersion2) return &kWorldSuite;
  if (name == kPFColorParamSuite && version == kPFColorParamSuiteVersion1) return &kColorSuite;
  if (name == kAEGPUtilitySuite && version == kAEGPUtilitySuiteVersion3) return &kUtilitySuite;
  if (name == kAEGPWorldSuite && version == kAEGPWorldSuiteVersion2) return &kAegpWorldSuite;
  // The sampling suites come last and are told apart by name in samplingSuite(), so only their
  // shared version is tested here.
  if (version == kPFSamplingSuiteVersion1) return samplingSuite(name);
  return nullptr;
}

SPErr acquireSuite(const char* name, std::int32_t version, const void** suite) {
  auto& h = host();
  Call c{Service::AcquireSuite};
  // A std::string cannot be built from a null pointer, so a null name is recorded and looked up as
  // an empty one.
  c.suite = name ? name : "";
  c.version = version;
  h.record(c);
  if (!suite) return kSuiteNotFound;
  *suite = nullptr;
  if (h.failing(Service::AcquireSuite)) return kSuiteNotFound;
  const auto& hidden = h.instance.hiddenSuites;
  // A suite on the instance's hidden list gets the same answer as one the host does not have.
  if (std::find(hidden.begin(), hidden.end(), c.suite) != hidden.end()) return kSuiteNotFound;
  const void* found = suiteByName(c.suite, version);
  if (!found) return kSuiteNotFound;
  // Counted per name and version, and only once the suite was found, so a refused request leaves
  // no hold to release. A new entry starts at zero.
  ++h.suitesHeld[{c.suite, version}];
  *suite = found;
  return 0;
}

SPErr releaseSuite(const char* name, std::int32_t version) {
  auto& h = host();
  Call c{Service::ReleaseSuite};
  c.suite = name ? name : "";
  c.version = version;
  h.record(c);
  auto it = h.suitesHeld.find({c.suite, version});
  if (it == h.suitesHeld.end()) return kSuiteNotFound;
  // Entries at zero are removed, so the map lists just what is still held: after two acquires the
  // second release erases the entry and a third is refused.
  if (--it->second == 0) h.suitesHeld.erase(it);
  // A failed release still ends the plug-in's hold: it did its part.
  return h.failing(Service::ReleaseSuite) ? kSuiteNotFound : 0;
}

// ---- interaction callbacks ----------------------------------------------------------

PF_Err checkoutParam(PF_ProgPtr, PF_ParamIndex index, A_long, A_long, A_u_long, PF_ParamDef* def) {
  auto& h = host();
  Call c{Service::CheckoutParam};
  c.index = index;
  h.record(c);
  if (!def) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::CheckoutParam)) return kInjectedFault;
  // Parameter 0 is the input layer and is not given out here. With a count of 4, the indices 1, 2
  // and 3 are accepted.
  if (index < 1 || index >= h.params.count()) return PF_Err_INVALID_INDEX;
  *def = h.params.param(index);
  return PF_Err_NONE;
}

// checkoutParam hands out a copy of the definition, so there is nothing to take back.
PF_Err checkinParam(PF_ProgPtr, PF_ParamDef*) { return PF_Err_NONE; }

PF_Err addParam(PF_ProgPtr, PF_ParamIndex, PF_ParamDef* def) {
  auto& h = host();
  Call c{Service::AddParam};
  // The index the plug-in passes is ignored; the log gets the number of declarations before this
  // one is added.
  c.index = h.instance.params.count();
  h.record(c);
  if (!def) return PF_Err_BAD_CALLBACK_PARAM;
  if (h.failing(Service::AddParam)) return kInjectedFault;
  ParamDeclarations::add(h.instance.params, *def, h.instance.paramTexts);
  return PF_Err_NONE;
}

// ---- utility callbacks --------------------------------------------------------------

PF_Err copy(PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect, PF_Rect* dstRect) {
  auto& h = host();
  ServiceTimer timer(h.watch.get(), Service::Copy);
  h.record(Service::Copy);
  // A planned failure returns before copyRect runs, so the destination is left as it was.
  if (h.failing(Service::Copy)) return kInjectedFault;
  return copyRect(h, src, dst, srcRect, dstRect);
}

int hostSprintf(A_char* buffer, const A_char* format, ...) {
  host().record(Service::Sprintf);
  if (!buffer || !format) return 0;
  va_list args;
  va_start(args, format);
  // The bound includes the terminator, so the buffer needs room for PF_MAX_EFFECT_MSG_LEN
  // characters and a null. Longer text is cut, while n is still the length the whole text would
  // have had.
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

// Remembers the call that was current, so that scopes can nest: when an inner one ends, services
// work on the outer call again. Scopes must therefore end in the reverse order of their start.
CallScope::CallScope(CallState* call) : previous_(currentCall()) { setCurrentCall(call); }
CallScope::~CallScope() { setCurrentCall(previous_); }

void reportUnexpected(const char* name) {
  CallState* h = currentCall();
  // Unlike host(), this accepts having no current call and then records nothing.
  if (!h) return;
  Call c{Service::Unexpected};
  c.what = std::string("unexpected call of ") + name;
  h->record(c);
}

void installCallbacks(CallState& call) {
  SPBasicSuite& b = call.basic.value;
  b.AcquireSuite = acquireSuite;
  b.ReleaseSuite = releaseSuite;
  QZ_UNEXPECTED(b, IsEqual);
  QZ_UNEXPECTED(b, AllocateBlock);
  QZ_UNEXPECTED(b, FreeBlock);
  QZ_UNEXPECTED(b, ReallocateBlock);
  QZ_UNEXPECTED(b, Undefined);

  PF_InteractCallbacks& i = call.in.inter;
  i.checkout_param = checkoutParam;
  i.checkin_param = checkinParam;
  i.add_param = addParam;
  QZ_UNEXPECTED(i, abort);
  QZ_UNEXPECTED(i, progress);
  QZ_UNEXPECTED(i, register_ui);
  QZ_UNEXPECTED(i, checkout_layer_audio);
  QZ_UNEXPECTED(i, checkin_layer_audio);
  QZ_UNEXPECTED(i, get_audio_data);

  PF_UtilCallbacks& u = call.utils.value;
  QZ_UNEXPECTED(u, begin_sampling);
  QZ_UNEXPECTED(u, subpixel_sample);
  QZ_UNEXPECTED(u, area_sample);
  QZ_UNEXPECTED(u, end_sampling);
  QZ_UNEXPECTED(u, composite_rect);
  QZ_UNEXPECTED(u, blend);
  QZ_UNEXPECTED(u, convolve);
  u.copy = copy;
  QZ_UNEXPECTED(u, fill);
  QZ_UNEXPECTED(u, gaussian_kernel);
  QZ_UNEXPECTED(u, iterate);
  QZ_UNEXPECTED(u, premultiply);
  QZ_UNEXPECTED(u, premultiply_color);
  QZ_UNEXPECTED(u, new_world);
  QZ_UNEXPECTED(u, dispose_world);
  QZ_UNEXPECTED(u, iterate_origin);
  QZ_UNEXPECTED(u, iterate_lut);
  QZ_UNEXPECTED(u, transfer_rect);
  QZ_UNEXPECTED(u, transform_world);
  // The same handles as the handle suite's.
  u.host_new_handle = newHandle;
  u.host_lock_handle = lockHandle;
  u.host_unlock_handle = unlockHandle;
  u.host_dispose_handle = disposeHandle;
  QZ_UNEXPECTED(u, get_callback_addr);
  QZ_UNEXPECTED(u, app);
  PF_ANSICallbacks& a = u.ansi;
  QZ_UNEXPECTED(a, atan);
  QZ_UNEXPECTED(a, atan2);
  QZ_UNEXPECTED(a, ceil);
  QZ_UNEXPECTED(a, cos);
  QZ_UNEXPECTED(a, exp);
  QZ_UNEXPECTED(a, fabs);
  QZ_UNEXPECTED(a, floor);
  QZ_UNEXPECTED(a, fmod);
  QZ_UNEXPECTED(a, hypot);
  QZ_UNEXPECTED(a, log);
  QZ_UNEXPECTED(a, log10);
  QZ_UNEXPECTED(a, pow);
  QZ_UNEXPECTED(a, sin);
  QZ_UNEXPECTED(a, sqrt);
  QZ_UNEXPECTED(a, tan);
  a.sprintf = hostSprintf;
  a.strcpy = hostStrcpy;
  QZ_UNEXPECTED(a, asin);
  QZ_UNEXPECTED(a, acos);
  PF_ColorCallbacks& c = u.colorCB;
  QZ_UNEXPECTED(c, RGBtoHLS);
  QZ_UNEXPECTED(c, HLStoRGB);
  QZ_UNEXPECTED(c, RGBtoYIQ);
  QZ_UNEXPECTED(c, YIQtoRGB);
  QZ_UNEXPECTED(c, Luminance);
  QZ_UNEXPECTED(c, Hue);
  QZ_UNEXPECTED(c, Lightness);
  QZ_UNEXPECTED(c, Saturation);
  QZ_UNEXPECTED(u, get_platform_data);
  u.host_get_handle_size = handleSize;
  QZ_UNEXPECTED(u, iterate_origin_non_clip_src);
  QZ_UNEXPECTED(u, iterate_generic);
  QZ_UNEXPECTED(u, host_resize_handle);
  QZ_UNEXPECTED(u, subpixel_sample16);
  QZ_UNEXPECTED(u, area_sample16);
  QZ_UNEXPECTED(u, fill16);
  QZ_UNEXPECTED(u, premultiply_color16);
  QZ_UNEXPECTED(u, iterate16);
  QZ_UNEXPECTED(u, iterate_origin16);
  QZ_UNEXPECTED(u, iterate_origin_non_clip_src16);
  QZ_UNEXPECTED(u, get_pixel_data8);
  QZ_UNEXPECTED(u, get_pixel_data16);

  // These pointers lead into the call object itself, so it must stay at its address while the
  // plug-in can use them; a copy would still point at the tables of the first.
  call.in.utils = &u;
  call.in.pica_basicP = &b;
}

}  // namespace qz::host
