#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/pipl.h"
#include "host/context.h"

namespace qz::host {
namespace {

PF_Err callEntry(EffectInstance::Impl& impl, PF_EntryPointFunc entry, PF_Cmd cmd, PF_ParamDef** params,
                 PF_LayerDef* output, void* extra) {
  CallScope scope(&impl);
  return entry(cmd, &impl.in, &impl.out, params, output, extra);
}

}  // namespace

EffectInstance::EffectInstance(std::shared_ptr<Plugin> plugin) : plugin_(std::move(plugin)), impl_(new Impl) {
  impl_->self = this;
  installCallbacks(*impl_);
  impl_->in.effect_ref = impl_.get();
  impl_->in.version = {13, 28};
  impl_->in.quality = PF_Quality_HI;
  impl_->in.time_step = 1;
  impl_->in.time_scale = 24;
  impl_->in.current_time = 0;
  auto layer = std::make_unique<DeclaredParam>();
  layer->def.param_type = PF_Param_LAYER;
  impl_->params.push_back(std::move(layer));
}

EffectInstance::~EffectInstance() = default;

EffectInstance::Impl* hostState(EffectInstance& effect) { return effect.impl_.get(); }

void EffectInstance::setUp() {
  const std::string file = plugin_->file().filename().string();
  if (const PF_Err err = globalSetup()) throw HostError(file + ": global setup failed with error " + std::to_string(err));
  const PiplInfo& p = plugin_->pipl();
  auto check = [&](const char* what, std::uint32_t written, std::uint32_t described) {
    if (written != described) {
      char text[160];
      std::snprintf(text, sizeof text, "%s: global setup writes %s 0x%08X but the PiPL says 0x%08X", file.c_str(),
                    what, unsigned(written), unsigned(described));
      throw HostError(text);
    }
  };
  check("my_version", impl_->out.my_version, p.effectVersion);
  check("out_flags", static_cast<std::uint32_t>(impl_->out.out_flags), p.outFlags);
  check("out_flags2", static_cast<std::uint32_t>(impl_->out.out_flags2), p.outFlags2);
  if (const PF_Err err = paramsSetup())
    throw HostError(file + ": parameter setup failed with error " + std::to_string(err));
}

PF_Err EffectInstance::about(std::string& text) {
  const PF_Err err = callEntry(*impl_, plugin_->entry(), PF_Cmd_ABOUT, nullptr, nullptr, nullptr);
  text.assign(impl_->out.return_msg, strnlen(impl_->out.return_msg, sizeof impl_->out.return_msg));
  return err;
}

PF_Err EffectInstance::globalSetup() {
  return callEntry(*impl_, plugin_->entry(), PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, nullptr);
}

PF_Err EffectInstance::paramsSetup() {
  impl_->params.resize(1);
  const PF_Err err = callEntry(*impl_, plugin_->entry(), PF_Cmd_PARAMS_SETUP, nullptr, nullptr, nullptr);
  impl_->in.num_params = static_cast<A_long>(impl_->params.size());
  return err;
}

PF_Err EffectInstance::send(PF_Cmd cmd) { return callEntry(*impl_, plugin_->entry(), cmd, nullptr, nullptr, nullptr); }

const PF_OutData& EffectInstance::outData() const { return impl_->out; }
PF_OutData& EffectInstance::outData() { return impl_->out; }

int EffectInstance::paramCount() const { return static_cast<int>(impl_->params.size()); }

const PF_ParamDef& EffectInstance::param(int index) const {
  if (index < 0 || index >= paramCount()) throw HostError("no parameter " + std::to_string(index));
  return impl_->params[static_cast<std::size_t>(index)]->def;
}

namespace {
PF_ParamDef& paramOfKind(EffectInstance::Impl& impl, int index, PF_ParamType kind, const char* what) {
  if (index < 1 || index >= static_cast<int>(impl.params.size()))
    throw HostError("no parameter " + std::to_string(index));
  PF_ParamDef& def = impl.params[static_cast<std::size_t>(index)]->def;
  if (def.param_type != kind) throw HostError("parameter " + std::to_string(index) + " is not " + what);
  return def;
}
}  // namespace

void EffectInstance::setSlider(int index, double value) {
  if (index >= 1 && index < paramCount() && param(index).param_type == PF_Param_SLIDER) {
    auto& sd = paramOfKind(*impl_, index, PF_Param_SLIDER, "a slider").u.sd;
    const double v = std::isnan(value) ? sd.dephault : std::clamp(std::round(value), double(sd.valid_min), double(sd.valid_max));
    sd.value = static_cast<PF_ParamValue>(v);
    return;
  }
  auto& fs = paramOfKind(*impl_, index, PF_Param_FLOAT_SLIDER, "a slider").u.fs_d;
  fs.value = std::isnan(value) ? fs.dephault : std::clamp(value, double(fs.valid_min), double(fs.valid_max));
}

void EffectInstance::setCheckbox(int index, bool on) {
  paramOfKind(*impl_, index, PF_Param_CHECKBOX, "a checkbox").u.bd.value = on ? 1 : 0;
}

void EffectInstance::setColor(int index, PF_Pixel8 colour) {
  paramOfKind(*impl_, index, PF_Param_COLOR, "a colour").u.cd.value = colour;
}

void EffectInstance::setPopup(int index, int entry) {
  auto& pd = paramOfKind(*impl_, index, PF_Param_POPUP, "a popup").u.pd;
  pd.value = std::clamp(entry, 1, std::max<int>(1, pd.num_choices));
}

CallLog& EffectInstance::log() { return impl_->log; }
FaultPlan& EffectInstance::faults() { return impl_->faults; }
void EffectInstance::hideSuite(const std::string& name) { impl_->hiddenSuites.push_back(name); }
void EffectInstance::setVersion(A_short major, A_short minor) { impl_->in.version = {major, minor}; }
void EffectInstance::setOutputRequest(const PF_RenderRequest& request) {
  impl_->request = request;
  impl_->haveRequest = true;
}
void EffectInstance::setResultRects(const PF_LRect& result, const PF_LRect& maxResult) {
  impl_->resultRect = result;
  impl_->maxResultRect = maxResult;
}
void EffectInstance::offerInputFormat(PF_PixelFormat format) { impl_->offeredFormat = format; }
const PF_RenderRequest& EffectInstance::lastLayerRequest() const { return impl_->lastLayerRequest; }
const PF_PreRenderOutput& EffectInstance::lastPreRender() const { return impl_->lastPreRender; }

Leaks EffectInstance::leaks() const {
  Leaks l;
  l.handles = static_cast<int>(impl_->handles.size());
  for (const auto& [handle, block] : impl_->handles)
    if (block->locks > 0) ++l.lockedHandles;
  l.worlds = static_cast<int>(impl_->scratch.size());
  for (const auto& [key, n] : impl_->suitesHeld) l.suites += n;
  l.layers = impl_->layersOut;
  return l;
}

// ---- rendering ---------------------------------------------------------------------

namespace {

void requireMatchingOutput(const Image& input, const Image& output) {
  if (input.width() != output.width() || input.height() != output.height() || input.depth() != output.depth())
    throw HostError("the output image must have the input's size and depth");
}

A_short bitDepth(PixelDepth d) { return static_cast<A_short>(static_cast<int>(d)); }

// Layer callbacks of the render in progress.
PF_Err checkoutLayer(PF_ProgPtr, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* req, A_long, A_long,
                     A_u_long, PF_CheckoutResult* result) {
  auto& h = *currentInstance();
  Call c{Service::CheckoutLayer};
  c.index = index;
  h.log.add(c);
  if (!req || !result) return PF_Err_BAD_CALLBACK_PARAM;
  h.lastLayerRequest = *req;
  if (h.failing(Service::CheckoutLayer)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  if (index != 0 || checkoutId != 0) return PF_Err_INVALID_INDEX;
  std::memset(result, 0, sizeof *result);
  result->result_rect = {0, 0, h.inputWorld.width, h.inputWorld.height};
  result->max_result_rect = result->result_rect;
  result->par = {1, 1};
  result->ref_width = h.inputWorld.width;
  result->ref_height = h.inputWorld.height;
  return PF_Err_NONE;
}

PF_Err checkoutLayerPixels(PF_ProgPtr, A_long checkoutId, PF_EffectWorld** pixels) {
  auto& h = *currentInstance();
  Call c{Service::CheckoutLayerPixels};
  c.index = checkoutId;
  h.log.add(c);
  if (!pixels) return PF_Err_BAD_CALLBACK_PARAM;
  *pixels = nullptr;
  if (h.failing(Service::CheckoutLayerPixels)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  if (checkoutId != 0) return PF_Err_INVALID_INDEX;
  *pixels = &h.inputWorld;
  ++h.layersOut;
  return PF_Err_NONE;
}

PF_Err checkinLayerPixels(PF_ProgPtr, A_long checkoutId) {
  auto& h = *currentInstance();
  Call c{Service::CheckinLayerPixels};
  c.index = checkoutId;
  h.log.add(c);
  if (h.layersOut > 0) --h.layersOut;
  if (h.failing(Service::CheckinLayerPixels)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  return PF_Err_NONE;
}

PF_Err checkoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
  auto& h = *currentInstance();
  h.record(Service::CheckoutOutput);
  if (!output) return PF_Err_BAD_CALLBACK_PARAM;
  *output = nullptr;
  if (h.failing(Service::CheckoutOutput)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  *output = &h.outputWorld;
  return PF_Err_NONE;
}

// Forgets what one render registered, whatever the plug-in did.
struct RenderScope {
  EffectInstance::Impl& impl;
  ~RenderScope() {
    impl.worlds.erase(impl.inputWorld.data);
    impl.worlds.erase(impl.outputWorld.data);
    impl.inputWorld = {};
    impl.outputWorld = {};
  }
};

}  // namespace

PF_Err EffectInstance::smartRender(const Image& input, Image& output) {
  requireMatchingOutput(input, output);
  Impl& h = *impl_;
  h.inputWorld = input.world();
  h.outputWorld = output.world();
  RenderScope scope{h};
  const PF_PixelFormat truth = pixelFormatOf(input.depth());
  h.registerWorld(h.inputWorld, input.depth(), h.offeredFormat ? h.offeredFormat : truth);
  h.registerWorld(h.outputWorld, output.depth(), truth);
  h.layersOut = 0;

  PF_RenderRequest request{};
  request.rect = {0, 0, input.width(), input.height()};
  request.channel_mask = 0xF;
  if (h.haveRequest) request = h.request;

  PF_PreRenderInput preIn{};
  preIn.output_request = request;
  preIn.bitdepth = bitDepth(input.depth());
  PF_PreRenderOutput preOut{};
  preOut.result_rect = h.resultRect;
  preOut.max_result_rect = h.maxResultRect;
  PF_PreRenderCallbacks preCb{checkoutLayer};
  PF_PreRenderExtra preExtra{&preIn, &preOut, &preCb};
  PF_Err err = callEntry(h, plugin_->entry(), PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &preExtra);
  h.lastPreRender = preOut;
  auto handle = static_cast<PF_Handle>(preOut.pre_render_data);
  if (!err) {
    PF_SmartRenderInput renderIn{};
    renderIn.output_request = request;
    renderIn.bitdepth = preIn.bitdepth;
    renderIn.pre_render_data = preOut.pre_render_data;
    PF_SmartRenderCallbacks renderCb{checkoutLayerPixels, checkinLayerPixels, checkoutOutput};
    PF_SmartRenderExtra renderExtra{&renderIn, &renderCb};
    err = callEntry(h, plugin_->entry(), PF_Cmd_SMART_RENDER, nullptr, nullptr, &renderExtra);
  }
  // The host owns the pre-render data and disposes of it after the render.
  if (handle) h.handles.erase(handle);
  return err;
}

PF_Err EffectInstance::legacyRender(const Image& input, Image& output) {
  requireMatchingOutput(input, output);
  if (input.depth() == PixelDepth::F32) throw HostError("the single-call render works at 8 and 16 bits only");
  Impl& h = *impl_;
  h.inputWorld = input.world();
  h.outputWorld = output.world();
  RenderScope scope{h};
  h.registerWorld(h.inputWorld, input.depth(), pixelFormatOf(input.depth()));
  h.registerWorld(h.outputWorld, output.depth(), pixelFormatOf(output.depth()));
  std::vector<PF_ParamDef> defs;
  defs.reserve(h.params.size());
  for (const auto& p : h.params) defs.push_back(p->def);
  defs[0].u.ld = h.inputWorld;
  std::vector<PF_ParamDef*> pointers;
  for (auto& d : defs) pointers.push_back(&d);
  return callEntry(h, plugin_->entry(), PF_Cmd_RENDER, pointers.data(), &h.outputWorld, nullptr);
}

}  // namespace qz::host
