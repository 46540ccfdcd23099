// A failed action inside the bundle: the status code the host receives, and
// the message the user is shown. Thrown inside, turned into the code at the
// entry point; never crosses it.
#pragma once

#include <stdexcept>
#include <string>

#include "ofx/ofx_api.h"

namespace qz::ofx {

struct Failure : std::runtime_error {
  Failure(OfxStatus code, const std::string& message) : std::runtime_error(message), status(code) {}
  OfxStatus status;
};

// A host call that must succeed: anything but OK fails the action with `what`.
inline void require(OfxStatus status, const char* what) {
  if (status != kOfxStatOK) throw Failure(status == kOfxStatErrMemory ? status : kOfxStatFailed, what);
}

}  // namespace qz::ofx
