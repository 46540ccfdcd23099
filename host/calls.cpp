/*
 * Turns a service into its display name by using the enum's value as an index into a fixed table.
 */
#include "host/calls.h"

namespace qz::host {

const char* serviceName(Service s) {
  static const char* const names[] = {
      "AcquireSuite",     "ReleaseSuite",       "AddParam",        "CheckoutParam", "CheckoutLayer",
      "CheckoutLayerPixels", "CheckoutOutput",  "CheckinLayerPixels", "NewHandle",  "LockHandle",
      "UnlockHandle",     "DisposeHandle",      "GetPixelFormat",  "ColorFromDef",  "Sample",
      "RegisterWithAEGP", "AEGP_New",           "AEGP_FillOutPFEffectWorld", "AEGP_FastBlur", "AEGP_Dispose",
      "Copy",             "Sprintf",            "Strcpy",          "Unexpected"};
  static_assert(sizeof names / sizeof names[0] == static_cast<int>(Service::Count));
  const int i = static_cast<int>(s);
  // The test covers Count itself and values cast from outside the enum: 24 names make 23 the last
  // valid index, so 24 gives "?".
  return i >= 0 && i < static_cast<int>(Service::Count) ? names[i] : "?";
}

}  // namespace qz::host
