// The whole-number loops of the fast blur (WholeKernels8) for processors with
// AVX-512: eight pixels a step, the same integer sums and the same double
// operations on each value as the narrower builds, so the same bytes.
#pragma once

#include "host/blur/kernels.h"

namespace qz::host::blur {

// Whether this processor runs them.
bool haveWidestKernels();
// The loops themselves; call only when haveWidestKernels().
WholeKernels8 widestWhole8();

}  // namespace qz::host::blur
