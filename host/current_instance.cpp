// Which command a service call is for: the one running on this thread (each
// render thread has its own). Services are called up to once per pixel (the sampler), so finding
// it must cost next to nothing on every system. The compiler's thread_local
// is a plain load on Linux but goes through an emulation on Windows that
// costs tens of nanoseconds per access (several times a sample's own work),
// so there a slot of the system's own thread-local storage holds the pointer.
#include "host/context.h"

#if defined(_WIN32)
#include "frame/windows_system.h"
#include <winternl.h>

#include <cstddef>
#endif

namespace qz::host {

#if defined(_WIN32)
namespace {
const DWORD kSlot = TlsAlloc();
// Only should the process have used up its slots.
thread_local CallState* tFallback = nullptr;
}  // namespace

// The first 64 slots are an array in the thread's environment block, which
// winternl.h declares; read there, a slot costs one load where TlsGetValue
// costs a call into the system library and a write of the last error.
// TlsSetValue stores into the same array.
extern const std::size_t gCallSlotAt = kSlot < 64 ? offsetof(TEB, TlsSlots) + sizeof(void*) * kSlot : 0;

CallState* currentCallFromSystem() {
  if (kSlot == TLS_OUT_OF_INDEXES) return tFallback;
  return static_cast<CallState*>(TlsGetValue(kSlot));
}
#else
constinit thread_local CallState* tCurrentCall = nullptr;
#endif

void setCurrentCall(CallState* call) {
#if defined(_WIN32)
  if (kSlot == TLS_OUT_OF_INDEXES)
    tFallback = call;
  else
    TlsSetValue(kSlot, call);
#else
  tCurrentCall = call;
#endif
}

}  // namespace qz::host
