// Where an exception meets the host: a plug-in must hand back an error code,
// never an exception, so every call the host makes ends here.
#pragma once

#include <new>

#include "frame/host_api.h"
#include "frame/suites.h"

namespace qz {

// The result of body(), or the host's code for what it threw: a missing suite,
// a failed allocation, anything else.
template <class Body>
PF_Err hostErrorOf(Body&& body) noexcept {
  try {
    return body();
  } catch (const SuiteUnavailable&) {
    return PF_Err_BAD_CALLBACK_PARAM;
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

}  // namespace qz
