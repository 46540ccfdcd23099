// The two render protocols turned into one call of an effect's per-depth
// processing function. Written once for every effect.
//
// An effect supplies:
//   static constexpr std::string_view name;          // "QZ_Scroll_01_"
//   using Params = ScrollParams;                     // plain record of values
//   static void describe(ParamTable<Params>&);       // its parameter table
//   template <class Pixel> static PF_Err render(PF_InData*, PF_EffectWorld* in,
//                                               PF_EffectWorld* out, const Params*);
#pragma once

#include <cstdio>
#include <memory>
#include <new>

#include "frame/depth.h"
#include "frame/host_api.h"
#include "frame/host_error.h"
#include "frame/kept_memory.h"
#include "frame/params.h"
#include "frame/scope_exit.h"
#include "frame/suites.h"

namespace qz {

template <class Effect>
using TableOf = ParamTable<typename Effect::Params>;

template <class Effect>
TableOf<Effect> tableOf() {
  TableOf<Effect> table;
  Effect::describe(table);
  return table;
}

// Union of S into D; an empty rectangle contributes nothing.
inline void mergeRect(PF_LRect& d, const PF_LRect& s) {
  auto empty = [](const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; };
  if (empty(d)) d = s;
  else if (!empty(s)) {
    if (s.left < d.left) d.left = s.left;
    if (s.top < d.top) d.top = s.top;
    if (s.right > d.right) d.right = s.right;
    if (s.bottom > d.bottom) d.bottom = s.bottom;
  }
}

inline void setMessage(PF_OutData* out, const char* message) {
  out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
  std::snprintf(out->return_msg, sizeof out->return_msg, "%s", message);
}

// Runs one processing call; a missing suite or a failed allocation inside it
// becomes the host's error code here, so the caller's clean-up still runs.
template <class Effect, class Pixel>
PF_Err process(PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output,
               const typename Effect::Params* record) noexcept {
  // What the render leaves in the kept memory is what the next one may find there.
  const KeptMemory::Render rendering;
  return hostErrorOf([&] { return Effect::template render<Pixel>(in, input, output, record); });
}

template <class Effect>
PF_Err smartPreRender(PF_InData* in, PF_OutData*, PF_PreRenderExtra* extra) {
  using Params = typename Effect::Params;
  const PF_RenderRequest request = extra->input->output_request;
  SuiteHandler suites(in->pica_basicP);
  const PF_HandleSuite1& handles = suites.handles();
  PF_Handle handle = handles.host_new_handle(sizeof(Params));
  if (!handle) return PF_Err_OUT_OF_MEMORY;
  void* memory = handles.host_lock_handle(handle);
  if (!memory) {
    // Nobody would ever own a handle that is not handed over: give it back. The
    // frame cannot be rendered without its record, and the host must hear so.
    handles.host_dispose_handle(handle);
    return PF_Err_OUT_OF_MEMORY;
  }
  ScopeExit unlock([&] { handles.host_unlock_handle(handle); });
  extra->output->pre_render_data = handle;
  auto* record = new (memory) Params{};

  PF_Err err = PF_Err_NONE;
  const auto table = tableOf<Effect>();
  PF_ParamIndex index = 1;
  for (const ParamEntry& entry : table) {
    const PF_ParamIndex at = index++;
    if (entry.field.as == Field::As::Nothing) continue;
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    if (err) break;
    err = in->inter.checkout_param(in->effect_ref, at, in->current_time, in->time_step, in->time_scale, &def);
    if (err) break;
    PF_PixelFloat fp{};
    if (entry.kind == PF_Param_COLOR)
      suites.colorParams().PF_GetFloatingPointColorFromColorDef(in->effect_ref, &def, &fp);
    storeValue(entry, def, record, &fp);
  }
  if (!err) {
    PF_CheckoutResult result;
    std::memset(&result, 0, sizeof result);
    err = extra->cb->checkout_layer(in->effect_ref, 0, 0, &request, in->current_time, in->time_step,
                                    in->time_scale, &result);
    if (!err) {
      mergeRect(extra->output->result_rect, result.result_rect);
      mergeRect(extra->output->max_result_rect, result.max_result_rect);
    }
  }
  return err;
}

template <class Effect>
PF_Err renderAtFormat(PF_PixelFormat format, PF_InData* in, PF_EffectWorld* input, PF_EffectWorld* output,
                      const typename Effect::Params* record) {
  if (format == PF_PixelFormat_ARGB128) return process<Effect, PF_PixelFloat>(in, input, output, record);
  if (format == PF_PixelFormat_ARGB64) return process<Effect, PF_Pixel16>(in, input, output, record);
  if (format == PF_PixelFormat_ARGB32) return process<Effect, PF_Pixel8>(in, input, output, record);
  return PF_Err_BAD_CALLBACK_PARAM;
}

template <class Effect>
PF_Err smartRender(PF_InData* in, PF_OutData* out, PF_SmartRenderExtra* extra) {
  using Params = typename Effect::Params;
  SuiteHandler suites(in->pica_basicP);
  const PF_HandleSuite1& handles = suites.handles();
  auto handle = static_cast<PF_Handle>(extra->input->pre_render_data);
  const void* memory = handle ? handles.host_lock_handle(handle) : nullptr;
  // Without its record nothing can be rendered; saying so keeps an unrendered
  // frame from passing for a finished one.
  if (!memory) return PF_Err_OUT_OF_MEMORY;
  ScopeExit unlock([&] { handles.host_unlock_handle(handle); });
  const auto* record = static_cast<const Params*>(memory);

  PF_Err err = PF_Err_NONE;
  PF_EffectWorld* input = nullptr;
  PF_EffectWorld* output = nullptr;
  err = extra->cb->checkout_layer_pixels(in->effect_ref, 0, &input);
  if (!err) err = extra->cb->checkout_output(in->effect_ref, &output);
  if (!err && (!input || !output)) err = PF_Err_BAD_CALLBACK_PARAM;

  PF_PixelFormat format = PF_PixelFormat_INVALID;
  bool haveWorldSuite = false;
  if (!err) {
    const void* suite = suites.tryAcquire(kPFWorldSuite, kPFWorldSuiteVersion2);
    if (!suite) {
      err = PF_Err_BAD_CALLBACK_PARAM;
      setMessage(out, "Couldn't load suite.");
    } else {
      haveWorldSuite = true;
      err = static_cast<const PF_WorldSuite2*>(suite)->PF_GetPixelFormat(input, &format);
    }
  }
  if (!err) err = renderAtFormat<Effect>(format, in, input, output, record);
  if (haveWorldSuite && suites.release(kPFWorldSuite, kPFWorldSuiteVersion2) != 0) {
    setMessage(out, "Couldn't release suite.");
    if (!err) err = PF_Err_BAD_CALLBACK_PARAM;
  }
  const PF_Err checkin = extra->cb->checkin_layer_pixels(in->effect_ref, 0);
  if (!err) err = checkin;
  return err;
}

template <class Effect>
PF_Err legacyRender(PF_InData* in, PF_OutData*, PF_ParamDef* params[], PF_LayerDef* output) {
  using Params = typename Effect::Params;
  if (!params || !params[0] || !output) return PF_Err_BAD_CALLBACK_PARAM;
  const bool deep = (output->world_flags & PF_WorldFlag_DEEP) != 0;
  std::unique_ptr<Params> record(new (std::nothrow) Params{});
  if (!record) return PF_Err_OUT_OF_MEMORY;
  const auto table = tableOf<Effect>();
  PF_ParamIndex index = 1;
  for (const ParamEntry& entry : table) {
    const PF_ParamIndex at = index++;
    if (entry.field.as != Field::As::Nothing && params[at]) storeValue(entry, *params[at], record.get(), nullptr);
  }
  PF_EffectWorld* input = &params[0]->u.ld;
  return deep ? process<Effect, PF_Pixel16>(in, input, output, record.get())
              : process<Effect, PF_Pixel8>(in, input, output, record.get());
}

}  // namespace qz
