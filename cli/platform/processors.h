// How many frames qzfx renders at once unless told: one per processor it may
// run on, which taskset, a container or a farm task can make fewer than the
// machine has.
#pragma once

#include "frame/processors.h"

namespace qz::cli {

// At least 1.
inline int processorCount() { return qz::platform::usableProcessors(); }

}  // namespace qz::cli
