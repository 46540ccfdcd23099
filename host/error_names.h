// What the host's error codes mean, in the words every message of this program
// uses for them: qzfx's, the OpenFX bundle's and the host's own.
#pragma once

#include <string>

#include "frame/host_api.h"

namespace qz::host {

// "out of memory (4)"; a code the host does not define: "error (N)".
std::string describeError(PF_Err err);

}  // namespace qz::host
