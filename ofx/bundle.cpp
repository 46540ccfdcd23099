// The binary's exports: the number of plug-ins and each plug-in's record, one
// per effect, with a main entry and a setHost of its own (the host passes a
// plug-in nothing to tell it from its siblings but the function it calls).
#include <array>
#include <utility>

#include "ofx/actions.h"
#include "ofx/describe.h"

#if defined(_WIN32)
#define QZ_OFX_EXPORT extern "C" __declspec(dllexport)
#else
#define QZ_OFX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace qz::ofx {
namespace {

struct Bundle {
  std::array<EffectKind, kEffectCount> kinds = effectKinds();
  std::array<PluginSlot, kEffectCount> slots{};
  std::array<OfxPlugin, kEffectCount> plugins{};
  Bundle();
};

// Made on first use (the host's first call), once, whichever thread calls.
Bundle& bundle() {
  static Bundle b;
  return b;
}

template <int N>
void setHostOf(OfxHost* host) {
  bundle().slots[N].host = host;
}

template <int N>
OfxStatus mainEntryOf(const char* action, const void* handle, OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
  return runAction(bundle().slots[N], action, handle, inArgs, outArgs);
}

template <std::size_t... N>
void fillPlugins(Bundle& b, std::index_sequence<N...>) {
  ((b.plugins[N] = OfxPlugin{kImageEffectPluginApi, kImageEffectPluginApiVersion, b.kinds[N].identifier.c_str(),
                             versionMajor(), versionMinor(), &setHostOf<N>, &mainEntryOf<N>}),
   ...);
}

Bundle::Bundle() {
  for (int i = 0; i < kEffectCount; ++i) slots[i].kind = &kinds[i];
  fillPlugins(*this, std::make_index_sequence<kEffectCount>{});
}

}  // namespace
}  // namespace qz::ofx

QZ_OFX_EXPORT int OfxGetNumberOfPlugins(void) {
  try {
    return static_cast<int>(qz::ofx::bundle().plugins.size());
  } catch (...) {
    return 0;
  }
}

QZ_OFX_EXPORT OfxPlugin* OfxGetPlugin(int nth) {
  try {
    auto& plugins = qz::ofx::bundle().plugins;
    return nth >= 0 && nth < static_cast<int>(plugins.size()) ? &plugins[static_cast<std::size_t>(nth)] : nullptr;
  } catch (...) {
    return nullptr;
  }
}
