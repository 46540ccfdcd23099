/*
 * Sends commands to a plug-in and keeps what each leaves behind. Every command runs inside a
 * CallState, which holds the records, handles and worlds of one call; callEntry fills the in data,
 * shows the records to the watch and calls the entry point. When the call ends, CallState::end()
 * adds its leaks to the instance under the instance's lock. Renders work on their own copy of the
 * out data so that several can overlap, while the other commands write the instance's out data
 * directly. Setup has to go global first, then parameters, before a render has parameters to use.
 */
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "frame/pipl.h"
#include "host/context.h"
#include "host/declared_check.h"
#include "host/error_names.h"
#include "host/render_gate.h"
#include "host/unexpected.h"

namespace qz::host {
namespace {

// What watches new instances. Made on first use: tests set it while the
// program's statics are being made (host/testing.h).
struct WatchMakerSlot {
  std::mutex lock;
  WatchMaker make;
};
WatchMakerSlot& watchMakerSlot() {
  static WatchMakerSlot slot;
  return slot;
}

// Returns a copy, so the maker itself runs after the lock is released and may call
// watchNewInstances without deadlock.
WatchMaker newInstanceWatch() {
  WatchMakerSlot& slot = watchMakerSlot();
  const std::lock_guard hold(slot.lock);
  return slot.make;
}

// Byte ranges of the out data a plug-in may write.
Writable outDataWritable() {
  // The third range runs from out_flags to the end of return_msg, so the fields between those two
  // are writable as well.
  return {{offsetof(PF_OutData, my_version), offsetof(PF_OutData, my_version) + 4},
          {offsetof(PF_OutData, num_params), offsetof(PF_OutData, num_params) + 4},
          {offsetof(PF_OutData, out_flags), offsetof(PF_OutData, return_msg) + sizeof(PF_OutData::return_msg)},
          {offsetof(PF_OutData, out_flags2), offsetof(PF_OutData, out_flags2) + 4}};
}

// Runs one command of a call. Watches set up by the caller before it are
// checked with the common ones after it.
PF_Err callEntry(CallState& call, PF_EntryPointFunc entry, PF_Cmd cmd, PF_ParamDef** params, PF_LayerDef* output,
                 void* extra) {
  // Done before each command, not once per call: a smart render sends two commands in one call,
  // and what the plug-in changed in these fields during the first must not reach the second.
  call.fillInData();
  if (call.checksRecords) {
    call.inBlock.rearm(), call.outBlock.rearm();
    handOver(*call.watch, "PF_InData", call.inBlock);
    handOver(*call.watch, "PF_OutData", call.outBlock, outDataWritable());
    handOver(*call.watch, "PF_UtilCallbacks", call.utils);
    handOver(*call.watch, "SPBasicSuite", call.basic);
  }
  PF_Err err;
  {
    // The scope covers the entry call alone. The layer callbacks below ignore the PF_ProgPtr they
    // are given and ask currentCall() for their state.
    CallScope scope(&call);
    err = entry(cmd, &call.in, &call.out, params, output, extra);
  }
  // Tests the watch, not checksRecords: a watch that does not look at records is still told that
  // the command came back.
  if (call.watch) call.watch->returned();
  return err;
}

// A command other than a render, as a call of its own.
PF_Err command(EffectInstance::Impl& impl, PF_EntryPointFunc entry, PF_Cmd cmd) {
  CallState call(impl);
  return callEntry(call, entry, cmd, nullptr, nullptr, nullptr);
}

// The length is bounded by the array, so a message that fills it without a terminating zero is not
// read past its end.
std::string messageOf(const PF_OutData& out) {
  return {out.return_msg, strnlen(out.return_msg, sizeof out.return_msg)};
}

}  // namespace

void watchNewInstances(WatchMaker make) {
  WatchMakerSlot& slot = watchMakerSlot();
  const std::lock_guard hold(slot.lock);
  slot.make = std::move(make);
}

void EffectInstance::Impl::poisonOutData() {
  // Fields an effect never reads nor writes; the out data is the plug-in's to
  // keep between commands, so this is done once, not before every command.
  const bool poison = checksRecords();
  out.start_sampL = out.dur_sampL = poison ? kPoisonLong : 0;
  out.dest_snd.dataP = poison ? kPoisonPointer : nullptr;
}

// A render writes to renderOut, a copy that belongs to this call; other commands write straight to
// the instance's out data. Without values of its own, the call uses the instance's parameters.
// Without a watch from commandStarts(), checksRecords is false whatever the owner says.
CallState::CallState(EffectInstance::Impl& owner, Kind k, const ParamValues* values)
    : instance(owner),
      kind(k),
      params(values ? *values : owner.params),
      outBlock(k == Kind::Render ? renderOut : owner.outBlock),
      watch(owner.watch ? owner.watch->commandStarts() : nullptr),
      checksRecords(watch && owner.checksRecords()) {
  installCallbacks(*this);
  in.version = owner.version;
  if (kind == Kind::Render) {
    // Another render that is just ending may be writing owner.out in end().
    const std::lock_guard hold(owner.lock);
    renderOut.value = owner.out;
  }
}

// Covers calls that leave by an exception; after an explicit end() this does nothing.
CallState::~CallState() { end(); }

Leaks CallState::leaks() const {
  Leaks l;
  l.handles = static_cast<int>(handles.size());
  // A locked handle counts in both totals: two handles left, one of them locked twice, give
  // handles 2 and lockedHandles 1.
  for (const auto& [handle, block] : handles)
    if (block->locks > 0) ++l.lockedHandles;
  l.worlds = static_cast<int>(scratch.size());
  for (const auto& [key, n] : suitesHeld) l.suites += n;
  l.layers = layersOut;
  return l;
}

// Closes the call once; later calls return at the flag. It runs explicitly at the end of a render
// and otherwise from the destructor.
void CallState::end() {
  if (ended_) return;
  ended_ = true;
  // Counted before the containers are cleared, since the counts are their sizes.
  const Leaks left = leaks();
  // Nothing the plug-in left can be reached once its call is over.
  handles.clear();
  worlds.clear();
  lastWorld = {nullptr, nullptr};
  scratch.clear();
  // Told before the instance's lock is taken, so a watch may ask the instance for leaks() here
  // without deadlock. That total does not include this call yet.
  if (watch) watch->ended();
  const std::lock_guard hold(instance.lock);
  instance.mostRendersAtOnce = std::max(instance.mostRendersAtOnce, rendersAtOnce);
  Leaks& leaked = instance.leaked;
  leaked.handles += left.handles;
  leaked.lockedHandles += left.lockedHandles;
  leaked.worlds += left.worlds;
  leaked.suites += left.suites;
  // A call that checked out no layer leaves the previous request in place.
  if (layerRequested) instance.lastLayerRequest = lastLayerRequest;
  if (kind == Kind::Render) {
    // Replaced, not added up: handles, worlds and suites accumulate over all calls, but layers
    // tells of the last render only.
    leaked.layers = left.layers;
    // With overlapping renders, the last one to end decides what outData() shows.
    instance.out = renderOut.value;
  }
}

void CallState::fillInData() {
  void* const unusedPointer = this->unusedPointer();
  const A_long unusedLong = this->unusedLong();
  for (void*& p : in.inter.reserved_str) p = unusedPointer;
  for (void*& p : in.inter.reserved) p = unusedPointer;
  // The plug-in's reference to its effect is the address of this call, so it differs between calls
  // and must not be kept.
  in.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
  in.quality = PF_Quality_HI;
  in.serial_num = unusedLong;
  in.appl_id = unusedLong;
  in.num_params = static_cast<A_long>(params.count());
  in.reserved = unusedLong;
  in.what_cpu = unusedLong;
  in.what_fpu = unusedLong;
  // The times describe a single frame at time 0, one step long, with 24 units to the second: each
  // render sees a clip of 1/24 second.
  in.current_time = 0;
  in.time_step = 1;
  in.total_time = 1;
  in.local_time_step = 1;
  in.time_scale = 24;
  in.field = PF_Field_FRAME;
  in.shutter_angle = 0;
  // beginRender sets the layer size, so it must run before the render's first callEntry.
  in.width = layerWidth;
  in.height = layerHeight;
  in.extent_hint = {0, 0, layerWidth, layerHeight};
  in.output_origin_x = in.output_origin_y = 0;
  in.downsample_x = in.downsample_y = in.pixel_aspect_ratio = {1, 1};
  in.in_flags = 0;
  // Null before every command, whatever the plug-in left in its out data.
  in.global_data = in.sequence_data = in.frame_data = nullptr;
  in.start_sampL = in.dur_sampL = in.total_sampL = 0;
  in.src_snd = {};
  in.src_snd.dataP = unusedPointer;
  in.pre_effect_source_origin_x = in.pre_effect_source_origin_y = 0;
  in.shutter_phase = 0;
  utils.value.get_batch_func_is_deprecated = unusedPointer;
  utils.value.reserved[0] = unusedLong;
  utils.value.ansi.ansi_procs[0] = unusedLong;
}

// Works on a copy, so what a plug-in writes into the record does not change the Image's own world.
// The pixels are shared, because the data pointer is copied as it is.
PF_EffectWorld CallState::describeWorld(const PF_EffectWorld& w) const {
  PF_EffectWorld d = w;
  d.pix_aspect_ratio = {1, 1};
  d.origin_x = d.origin_y = 0;
  d.reserved0 = d.reserved1 = d.reserved_long2 = d.reserved_long4 = unusedPointer();
  d.platform_ref = unusedPointer();
  d.reserved_long1 = d.reserved_long3 = d.dephault = unusedLong();
  return d;
}

// Lists the pixels of each row as writable and leaves the padding out. With 10 pixels at 8 bits
// and 64-byte rows, row 2 may be written at bytes 128 to 167, while 168 to 191 must stay as they
// are. A read-only world gets an empty list. Use it only for worlds backed by an Image, which has
// the spare row.
void CallState::watchPixels(const std::string& name, const PF_EffectWorld& w, PixelDepth depth, bool readOnly) {
  if (!checksRecords || !w.data) return;
  const auto rowBytes = static_cast<std::size_t>(w.rowbytes);
  const std::size_t pixels = static_cast<std::size_t>(w.width) * pixelSize(depth);
  const auto* bytes = static_cast<const unsigned char*>(w.data);
  Writable writable;
  for (int y = 0; y < w.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * rowBytes;
    if (!readOnly) writable.push_back({row, row + pixels});
  }
  // The host's images keep one spare row after the last: a write past the end lands there.
  watch->handedOver(name, bytes, rowBytes * (static_cast<std::size_t>(w.height) + 1), std::move(writable));
}

EffectInstance::EffectInstance(std::shared_ptr<Plugin> plugin) : plugin_(std::move(plugin)), impl_(new Impl) {
  impl_->self = this;
  // A name longer than the host's field is cut to fit and still ends in a zero.
  std::snprintf(impl_->out.name, sizeof impl_->out.name, "%s", plugin_->pipl().name.c_str());
  // The watch must be in place before poisonOutData(), which asks checksRecords() whether to
  // poison. The maker receives an instance whose input layer is not declared yet.
  if (const WatchMaker make = newInstanceWatch()) impl_->watch = make(*this);
  impl_->poisonOutData();
  ParamDeclarations::addInputLayer(impl_->params);
}

// An instance whose global setup never succeeded sends no set-down and was never counted.
EffectInstance::~EffectInstance() {
  if (!globallySetUp_) return;
  // fetch_sub returns the count before the subtraction: of two instances, the first to go sees 2
  // and the second sees 1, and only the second sends global set-down.
  const bool last = plugin_->setUpInstances_.fetch_sub(1) == 1;
  // Whatever the plug-in answers, the instance goes; nothing may leave here.
  try {
    command(*impl_, plugin_->entry(), PF_Cmd_SEQUENCE_SETDOWN);
    if (last) command(*impl_, plugin_->entry(), PF_Cmd_GLOBAL_SETDOWN);
  } catch (...) {
  }
}

EffectInstance::Impl* hostState(EffectInstance& effect) { return effect.impl_.get(); }

// The flags are compared before parameter setup, so a plug-in that disagrees with its PiPL is
// refused early. If a later step throws, global setup has already been counted and the destructor
// still sends the set-downs.
void EffectInstance::setUp() {
  const std::string file = plugin_->file().filename().string();
  if (const PF_Err err = globalSetup()) throw HostError(file + ": global setup failed: " + describeError(err));
  const PiplInfo& p = plugin_->pipl();
  auto check = [&](const char* what, std::uint32_t written, std::uint32_t described) {
    if (written != described) {
      char text[160];
      // A very long file name cuts the message short instead of overrunning the buffer.
      std::snprintf(text, sizeof text, "%s: global setup writes %s 0x%08X but the PiPL says 0x%08X", file.c_str(),
                    what, unsigned(written), unsigned(described));
      throw HostError(text);
    }
  };
  check("my_version", impl_->out.my_version, p.effectVersion);
  check("out_flags", static_cast<std::uint32_t>(impl_->out.out_flags), p.outFlags);
  check("out_flags2", static_cast<std::uint32_t>(impl_->out.out_flags2), p.outFlags2);
  if (const PF_Err err = paramsSetup())
    throw HostError(file + ": parameter setup failed: " + describeError(err));
  // An effect linked into this program has its table right here: no
  // description of it can be out of date.
  if (!plugin_->linkedIn()) checkDeclaredParams(*this);
}

PF_Err EffectInstance::about(std::string& text) {
  const PF_Err err = command(*impl_, plugin_->entry(), PF_Cmd_ABOUT);
  // Filled in even when the command fails, so the caller must look at the returned code as well.
  text = messageOf(impl_->out);
  return err;
}

PF_Err EffectInstance::globalSetup() {
  const PF_Err err = command(*impl_, plugin_->entry(), PF_Cmd_GLOBAL_SETUP);
  // Counts this instance once, however often the command is sent; a failed setup is not counted.
  // The destructor relies on this to find the last instance.
  if (err == PF_Err_NONE && !globallySetUp_) globallySetUp_ = true, ++plugin_->setUpInstances_;
  return err;
}

PF_Err EffectInstance::paramsSetup() {
  ParamDeclarations::clear(impl_->params);
  return command(*impl_, plugin_->entry(), PF_Cmd_PARAMS_SETUP);
}

PF_Err EffectInstance::send(PF_Cmd cmd) { return command(*impl_, plugin_->entry(), cmd); }

const PF_OutData& EffectInstance::outData() const { return impl_->out; }
PF_OutData& EffectInstance::outData() { return impl_->out; }

int EffectInstance::paramCount() const { return impl_->params.count(); }
const PF_ParamDef& EffectInstance::param(int index) const { return impl_->params.param(index); }
void EffectInstance::setSlider(int index, double value) { impl_->params.setSlider(index, value); }
void EffectInstance::setCheckbox(int index, bool on) { impl_->params.setCheckbox(index, on); }
void EffectInstance::setColor(int index, PF_Pixel8 colour) { impl_->params.setColor(index, colour); }
void EffectInstance::setPopup(int index, int entry) { impl_->params.setPopup(index, entry); }
ParamValues EffectInstance::paramValues() const { return impl_->params; }

int EffectInstance::mostRendersAtOnce() const {
  const std::lock_guard hold(impl_->lock);
  return impl_->mostRendersAtOnce;
}

void EffectInstance::setWatch(std::shared_ptr<Watch> watch) {
  impl_->watch = std::move(watch);
  // Must follow the change of watch: it poisons the unused out data fields for a watch that checks
  // records and clears them otherwise.
  impl_->poisonOutData();
}
Watch* EffectInstance::watch() const { return impl_->watch.get(); }

void EffectInstance::hideSuite(const std::string& name) { impl_->hiddenSuites.push_back(name); }
// Each CallState takes the version as it is made, so a change shows from the next call on.
void EffectInstance::setVersion(A_short major, A_short minor) { impl_->version = {major, minor}; }
void EffectInstance::setOutputRequest(const PF_RenderRequest& request) {
  impl_->request = request;
  // A flag of its own, so that an empty rectangle can be requested too and is not mistaken for no
  // request.
  impl_->haveRequest = true;
}
void EffectInstance::setResultRects(const PF_LRect& result, const PF_LRect& maxResult) {
  impl_->resultRect = result;
  impl_->maxResultRect = maxResult;
}
void EffectInstance::offerInputFormat(PF_PixelFormat format) { impl_->offeredFormat = format; }
// This and lastPreRender() return references to fields that renders overwrite, so read them when
// no render is under way.
const PF_RenderRequest& EffectInstance::lastLayerRequest() const { return impl_->lastLayerRequest; }
const PF_PreRenderOutput& EffectInstance::lastPreRender() const { return impl_->lastPreRender; }

Leaks EffectInstance::leaks() const {
  const std::lock_guard hold(impl_->lock);
  return impl_->leaked;
}

// ---- rendering ---------------------------------------------------------------------

namespace {

void requireMatchingOutput(const Image& input, const Image& output) {
  if (input.width() != output.width() || input.height() != output.height() || input.depth() != output.depth())
    throw HostError("the output image must have the input's size and depth");
}

// The enumerators are the bit counts themselves: U16 gives 16.
A_short bitDepth(PixelDepth d) { return static_cast<A_short>(static_cast<int>(d)); }

void requireOwnValues(const EffectInstance::Impl& impl, const ParamValues& values) {
  if (!ParamDeclarations::sameKinds(values, impl.params))
    throw HostError("the parameter values are not those of this instance's parameters");
}

// Layer callbacks of the render in progress.
PF_Err checkoutLayer(PF_ProgPtr, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* req, A_long, A_long,
                     A_u_long, PF_CheckoutResult* result) {
  auto& h = *currentCall();
  Call c{Service::CheckoutLayer};
  c.index = index;
  // Recorded before the arguments are checked, so refused calls appear in the log too.
  h.record(c);
  if (!req || !result) return PF_Err_BAD_CALLBACK_PARAM;
  // Kept before the planned failure and the index check, so the instance can report what was asked
  // for even if the answer was an error.
  h.lastLayerRequest = *req;
  h.layerRequested = true;
  if (h.failing(Service::CheckoutLayer)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  // There is one layer to check out, the input at index 0, and one checkout id, 0, which
  // checkoutLayerPixels expects again.
  if (index != 0 || checkoutId != 0) return PF_Err_INVALID_INDEX;
  std::memset(result, 0, sizeof *result);
  // The answer is the whole input, whatever rectangle was requested.
  result->result_rect = {0, 0, h.inputWorld.width, h.inputWorld.height};
  result->max_result_rect = result->result_rect;
  result->par = {1, 1};
  result->ref_width = h.inputWorld.width;
  result->ref_height = h.inputWorld.height;
  return PF_Err_NONE;
}

PF_Err checkoutLayerPixels(PF_ProgPtr, A_long checkoutId, PF_EffectWorld** pixels) {
  auto& h = *currentCall();
  Call c{Service::CheckoutLayerPixels};
  c.index = checkoutId;
  h.record(c);
  if (!pixels) return PF_Err_BAD_CALLBACK_PARAM;
  *pixels = nullptr;
  if (h.failing(Service::CheckoutLayerPixels)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  if (checkoutId != 0) return PF_Err_INVALID_INDEX;
  *pixels = &h.inputWorld;
  // Counted only on success, so a refused checkout is not reported as a layer left out.
  ++h.layersOut;
  return PF_Err_NONE;
}

PF_Err checkinLayerPixels(PF_ProgPtr, A_long checkoutId) {
  auto& h = *currentCall();
  Call c{Service::CheckinLayerPixels};
  c.index = checkoutId;
  h.record(c);
  // Taken off before the planned failure, so a check-in made to fail does not also appear as a
  // leak. A surplus check-in leaves the count at 0.
  if (h.layersOut > 0) --h.layersOut;
  if (h.failing(Service::CheckinLayerPixels)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  return PF_Err_NONE;
}

// Checking out the output is not counted, as there is no check-in to match it.
PF_Err checkoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
  auto& h = *currentCall();
  h.record(Service::CheckoutOutput);
  if (!output) return PF_Err_BAD_CALLBACK_PARAM;
  *output = nullptr;
  if (h.failing(Service::CheckoutOutput)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  *output = &h.outputWorld;
  return PF_Err_NONE;
}

// The worlds of one render, as handed to the plug-in.
void beginRender(CallState& h, const Image& input, Image& output, PF_PixelFormat inputFormat) {
  h.inputBlock.rearm(), h.outputBlock.rearm();
  // The records in the call are filled first and then registered, so the host knows the very
  // worlds the plug-in receives.
  h.inputWorld = h.describeWorld(input.world());
  h.outputWorld = h.describeWorld(output.world());
  h.layerWidth = input.width(), h.layerHeight = input.height();
  // The format may differ from the input's real one when offerInputFormat() has set another; the
  // depth stays the true one.
  h.registerWorld(h.inputWorld, input.depth(), inputFormat);
  h.registerWorld(h.outputWorld, output.depth(), pixelFormatOf(output.depth()));
}

void watchRenderWorlds(CallState& h, PixelDepth depth) {
  if (!h.checksRecords) return;
  handOver(*h.watch, "input world", h.inputBlock);
  handOver(*h.watch, "output world", h.outputBlock);
  h.watchPixels("input pixels", h.inputWorld, depth, true);
  h.watchPixels("output pixels", h.outputWorld, depth, false);
}

}  // namespace

PF_Err EffectInstance::smartRender(const Image& input, Image& output, std::string* message) {
  // The copy of the values lives until the render returns, so a later change to the instance does
  // not affect it.
  return smartRender(input, output, paramValues(), message);
}

PF_Err EffectInstance::legacyRender(const Image& input, Image& output, std::string* message) {
  return legacyRender(input, output, paramValues(), message);
}

// Runs pre-render and render as two commands of one CallState, so handles made in the first are
// still there in the second. The second is sent only when the first succeeds.
PF_Err EffectInstance::smartRender(const Image& input, Image& output, const ParamValues& values,
                                   std::string* message) {
  requireMatchingOutput(input, output);
  requireOwnValues(*impl_, values);
  const Impl& impl = *impl_;
  // Taken after the arguments are checked, so a refused render does not wait for its turn. Being
  // declared before the call state, it outlasts it: the next render starts after this one is
  // cleaned up.
  const RenderTurn turn(*plugin_);
  CallState h(*impl_, CallState::Kind::Render, &values);
  beginRender(h, input, output, impl.offeredFormat ? impl.offeredFormat : pixelFormatOf(input.depth()));

  PF_RenderRequest request{};
  request.rect = {0, 0, input.width(), input.height()};
  request.channel_mask = 0xF;
  if (impl.haveRequest) request = impl.request;

  Guarded<PF_PreRenderInput> preIn;
  preIn.value.output_request = request;
  preIn.value.bitdepth = bitDepth(input.depth());
  preIn.value.gpu_data = h.unusedPointer();
  Guarded<PF_PreRenderOutput> preOut;
  // Starting values that pre-render may overwrite; those it leaves alone come back in
  // lastPreRender().
  preOut.value.result_rect = impl.resultRect;
  preOut.value.max_result_rect = impl.maxResultRect;
  Guarded<PF_PreRenderCallbacks> preCb;
  preCb.value.checkout_layer = checkoutLayer;
  QZ_UNEXPECTED(preCb.value, GuidMixInPtr);
  Guarded<PF_PreRenderExtra> preExtra;
  preExtra.value = {&preIn.value, &preOut.value, &preCb.value};
  if (h.checksRecords) {
    handOver(*h.watch, "PF_PreRenderExtra", preExtra);
    handOver(*h.watch, "PF_PreRenderInput", preIn);
    handOver(*h.watch, "PF_PreRenderCallbacks", preCb);
    // What pre-render reports: the rectangles, solid, flags and its data.
    handOver(*h.watch, "PF_PreRenderOutput", preOut,
             {{0, offsetof(PF_PreRenderOutput, solid) + 1},
              {offsetof(PF_PreRenderOutput, flags), sizeof(PF_PreRenderOutput)}});
  }
  PF_Err err = callEntry(h, plugin_->entry(), PF_Cmd_SMART_PRE_RENDER, nullptr, nullptr, &preExtra.value);
  {
    const std::lock_guard hold(impl_->lock);
    // Stored whether or not pre-render succeeded.
    impl_->lastPreRender = preOut.value;
  }
  auto handle = static_cast<PF_Handle>(preOut.value.pre_render_data);
  if (!err) {
    Guarded<PF_SmartRenderInput> renderIn;
    renderIn.value.output_request = request;
    renderIn.value.bitdepth = preIn.value.bitdepth;
    renderIn.value.pre_render_data = preOut.value.pre_render_data;
    renderIn.value.gpu_data = h.unusedPointer();
    Guarded<PF_SmartRenderCallbacks> renderCb;
    renderCb.value = {checkoutLayerPixels, checkinLayerPixels, checkoutOutput};
    Guarded<PF_SmartRenderExtra> renderExtra;
    renderExtra.value = {&renderIn.value, &renderCb.value};
    if (h.checksRecords) {
      handOver(*h.watch, "PF_SmartRenderExtra", renderExtra);
      handOver(*h.watch, "PF_SmartRenderInput", renderIn);
      handOver(*h.watch, "PF_SmartRenderCallbacks", renderCb);
      watchRenderWorlds(h, input.depth());
    }
    err = callEntry(h, plugin_->entry(), PF_Cmd_SMART_RENDER, nullptr, nullptr, &renderExtra.value);
  }
  // The host owns the pre-render data and disposes of it after the render.
  if (handle) h.handles.erase(handle);
  // Read from this render's own out data, since the instance's may already hold the message of
  // another render.
  if (message) *message = messageOf(h.out);
  // end() passes this figure on to the instance, so it has to be set first.
  h.rendersAtOnce = turn.mostAtOnce();
  // Left to the destructor, this would run after the pre-render records declared below the call
  // state are gone.
  h.end();
  return err;
}

// Sends a single command with the parameter array and output world as arguments, without an extra
// record.
PF_Err EffectInstance::legacyRender(const Image& input, Image& output, const ParamValues& values,
                                    std::string* message) {
  requireMatchingOutput(input, output);
  if (input.depth() == PixelDepth::F32) throw HostError("the single-call render works at 8 and 16 bits only");
  requireOwnValues(*impl_, values);
  const RenderTurn turn(*plugin_);
  CallState h(*impl_, CallState::Kind::Render, &values);
  beginRender(h, input, output, pixelFormatOf(input.depth()));
  // Each definition is allocated separately, so the addresses in pointers stay valid while this
  // vector grows.
  std::vector<std::unique_ptr<Guarded<PF_ParamDef>>> defs;
  std::vector<PF_ParamDef*> pointers;
  for (const PF_ParamDef& p : ParamDeclarations::defs(values)) {
    defs.push_back(std::make_unique<Guarded<PF_ParamDef>>());
    // The plug-in gets copies, so what it writes into a parameter does not reach the caller's
    // values.
    defs.back()->value = p;
    pointers.push_back(&defs.back()->value);
  }
  // Parameter 0 is the input layer, and its definition carries the input world by value.
  // beginRender must have filled that world already.
  defs[0]->value.u.ld = h.inputWorld;
  if (h.checksRecords) {
    for (std::size_t i = 0; i < defs.size(); ++i) handOver(*h.watch, "parameter " + std::to_string(i), *defs[i]);
    // The empty list of writable ranges means the plug-in may not change the array of pointers
    // itself.
    h.watch->handedOver("parameter array", pointers.data(), pointers.size() * sizeof(PF_ParamDef*), {});
    watchRenderWorlds(h, input.depth());
  }
  const PF_Err err = callEntry(h, plugin_->entry(), PF_Cmd_RENDER, pointers.data(), &h.outputWorld, nullptr);
  if (message) *message = messageOf(h.out);
  h.rendersAtOnce = turn.mostAtOnce();
  h.end();
  return err;
}

}  // namespace qz::host
