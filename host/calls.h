// The host's services by name, and one call of a plug-in to one of them with
// its arguments: what the host tells whoever watches an instance (watch.h).
#pragma once

#include <cstdint>
#include <string>

namespace qz::host {

enum class Service : int {
  AcquireSuite,
  ReleaseSuite,
  AddParam,
  CheckoutParam,
  CheckoutLayer,
  CheckoutLayerPixels,
  CheckoutOutput,
  CheckinLayerPixels,
  NewHandle,
  LockHandle,
  UnlockHandle,
  DisposeHandle,
  GetPixelFormat,
  ColorFromDef,
  Sample,
  RegisterWithAEGP,
  AegpNew,
  AegpFillOut,
  AegpFastBlur,
  AegpDispose,
  Copy,
  Sprintf,
  Strcpy,
  Unexpected,  // an entry of a host table that no plug-in should call
  Count
};

const char* serviceName(Service s);

struct Call {
  Call() = default;
  explicit Call(Service s) : service(s) {}
  Service service{};
  std::string suite;  // suite name for AcquireSuite and ReleaseSuite
  std::string what;   // "unexpected call of NAME" for Unexpected
  int version = 0;    // suite version
  int index = 0;      // parameter index, check-out id
  int width = 0, height = 0, worldType = 0;  // AEGP_New
  double radius = 0;  // AEGP_FastBlur
  int quality = 0;
  int mode = 0;
  std::int32_t x = 0, y = 0;  // sample point, 16.16
};

}  // namespace qz::host
