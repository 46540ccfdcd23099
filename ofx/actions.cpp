/*
 * Answers the actions an OpenFX host sends to a plug-in of the bundle. runAction turns exceptions
 * into status codes around dispatchAction, which handles loading, description and the life of
 * instances, and passes the rest to instanceAction. Load must succeed first, because it fetches
 * the suites the other actions use. Each Instance travels in the host's own property set between
 * its creation and its destruction, and its showingError flag links a message shown by one action
 * to the render that later clears it.
 */
#include "ofx/actions.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "host/blur/memory.h"
#include "ofx/describe.h"
#include "ofx/failure.h"
#include "ofx/instance.h"
#include "ofx/properties.h"
#include "ofx/render.h"

namespace qz::ofx {
namespace {

// Action names are compared by content, since the host's string need not be at the same address as
// ours.
bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

// Plug-ins of the bundle loaded and not yet unloaded.
std::atomic<int> gLoaded{0};

OfxStatus load(PluginSlot& slot) {
  slot.suites = slot.host ? fetchSuites(*slot.host) : Suites{};
  // Refused here, so no render ever finds a suite missing.
  if (!slot.suites.complete()) return kOfxStatErrMissingHostFeature;
  // A slot counts once however often it is loaded, and a first load refused above is not counted,
  // so unload takes away only what was added.
  if (!slot.loaded) ++gLoaded;
  slot.loaded = true;
  return kOfxStatOK;
}

// Exchanging the flag makes a repeated unload harmless to the count: only a slot that was loaded
// lowers it.
OfxStatus unload(PluginSlot& slot) {
  slot.suites = {};
  // With the last plug-in gone no instance is left, and the host may unload
  // the binary: the memory the host inside keeps for renders goes now.
  if (std::exchange(slot.loaded, false) && --gLoaded == 0) host::blur::releaseKeptMemory();
  return kOfxStatOK;
}

OfxStatus createInstance(const PluginSlot& slot, OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  require(slot.suites.imageEffect->getPropertySet(handle, &props), "the host gave no instance properties");
  // The unique_ptr owns the instance until the host has its pointer, so an exception in between
  // frees it.
  auto instance = std::make_unique<Instance>(*slot.kind, slot.suites, handle);
  Properties(*slot.suites.property, props).setPointer(prop::kInstanceData, instance.get());
  instance.release();  // the host's now, until destroy
  return kOfxStatOK;
}

// The host's pointer is cleared before the delete so that it does not outlive the object. With no
// instance the delete does nothing, and the action still succeeds.
OfxStatus destroyInstance(const PluginSlot& slot, OfxImageEffectHandle handle) {
  Instance* instance = instanceOf(slot.suites, handle);
  if (instance) {
    OfxPropertySetHandle props = nullptr;
    if (slot.suites.imageEffect->getPropertySet(handle, &props) == kOfxStatOK)
      Properties(*slot.suites.property, props).setPointer(prop::kInstanceData, nullptr);
  }
  delete instance;
  return kOfxStatOK;
}

// The whole input, for any window (render.cpp says why).
OfxStatus regionsOfInterest(const PluginSlot& slot, Instance& instance, const Properties& in, Properties& out) {
  OfxRectD rod{};
  // A missing time is read as 0. If the host cannot give the region, its default stands.
  if (slot.suites.imageEffect->clipGetRegionOfDefinition(instance.source, in.number(prop::kTime).value_or(0), &rod) !=
      kOfxStatOK)
    return kOfxStatReplyDefault;
  // The property's name is made per clip: the prefix followed by the source clip's name.
  const std::string name = std::string(prop::kClipRoIPrefix) + value::kSourceClip;
  out.setDoubles(name.c_str(), {rod.x1, rod.y1, rod.x2, rod.y2});
  return kOfxStatOK;
}

// An input the effects cannot render is said as soon as it is connected, not
// only when a render fails.
OfxStatus clipPreferences(const PluginSlot& slot, OfxImageEffectHandle handle, Instance& instance) {
  OfxPropertySetHandle props = nullptr;
  if (slot.suites.imageEffect->clipGetPropertySet(instance.source, &props) != kOfxStatOK) return kOfxStatReplyDefault;
  const std::string components = Properties(*slot.suites.property, props).string(prop::kComponents).value_or("");
  // Only the message depends on the components; the reply is the default either way, so the host's
  // own clip preferences stand.
  if (components == value::kComponentAlpha) {
    showError(slot.suites, handle, "The input holds alpha only; the QZ effects work on RGBA images.");
    instance.showingError = true;
  }
  return kOfxStatReplyDefault;
}

OfxStatus renderAction(const PluginSlot& slot, OfxImageEffectHandle handle, Instance& instance, const Properties& in) {
  render(slot.suites, handle, instance, in);
  // Reached only when render did not throw, so a failed render leaves its message up. The exchange
  // reads and resets the flag in one step: of two renders ending together, one clears the message.
  if (instance.showingError.exchange(false)) clearError(slot.suites, handle);
  return kOfxStatOK;
}

// Exceptions are caught here, not just in runAction, because the handle and the instance are at
// hand to show the message and set the flag. The bad_alloc handler must stand before that of
// std::exception, its base class. An action not listed gets the default reply.
OfxStatus instanceAction(PluginSlot& slot, const char* action, OfxImageEffectHandle handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) {
  Instance* instance = instanceOf(slot.suites, handle);
  if (!instance) return kOfxStatReplyDefault;
  const Properties in(*slot.suites.property, inArgs);
  Properties out(*slot.suites.property, outArgs);
  try {
    if (is(action, action::kRender)) return renderAction(slot, handle, *instance, in);
    if (is(action, action::kGetRegionsOfInterest)) return regionsOfInterest(slot, *instance, in, out);
    if (is(action, action::kGetClipPreferences)) return clipPreferences(slot, handle, *instance);
  } catch (const Failure& f) {
    showError(slot.suites, handle, f.what());
    instance->showingError = true;
    return f.status;
  } catch (const std::bad_alloc&) {
    showError(slot.suites, handle, "Not enough memory to render.");
    instance->showingError = true;
    return kOfxStatErrMemory;
  } catch (const std::exception& e) {
    showError(slot.suites, handle, e.what());
    instance->showingError = true;
    return kOfxStatFailed;
  }
  return kOfxStatReplyDefault;
}

OfxStatus dispatchAction(PluginSlot& slot, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) {
  if (!action) return kOfxStatErrBadHandle;
  if (is(action, action::kLoad)) return load(slot);
  if (is(action, action::kUnload)) return unload(slot);
  // Load and unload are handled above because they must work without suites; everything below
  // calls through them.
  if (!slot.suites.complete()) return kOfxStatErrMissingHostFeature;
  // The OpenFX entry point passes the handle as a const pointer, while the suites take it
  // non-const.
  auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  if (!effect) return kOfxStatErrBadHandle;
  if (is(action, action::kDescribe)) {
    describe(*slot.kind, slot.suites, effect);
    return kOfxStatOK;
  }
  if (is(action, action::kDescribeInContext))
    return describeInContext(*slot.kind, slot.suites, effect, Properties(*slot.suites.property, inArgs));
  if (is(action, action::kCreateInstance)) {
    try {
      return createInstance(slot, effect);
    } catch (const std::exception& e) {
      // No Instance exists yet to carry showingError, so the message is shown here and the
      // exception goes on to runAction, which picks the status.
      showError(slot.suites, effect, e.what());
      throw;
    }
  }
  if (is(action, action::kDestroyInstance)) return destroyInstance(slot, effect);
  return instanceAction(slot, action, effect, inArgs, outArgs);
}

}  // namespace

// The host calls through a C interface, which exceptions must not cross; with noexcept, one that
// escaped would end the process. The last handler therefore takes whatever the others do not.
OfxStatus runAction(PluginSlot& slot, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs) noexcept {
  try {
    return dispatchAction(slot, action, handle, inArgs, outArgs);
  } catch (const Failure& f) {
    return f.status;
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  } catch (...) {
    return kOfxStatFailed;
  }
}

}  // namespace qz::ofx
