/*
 * Hands the line-distance shading and highlight effect, defined in headers, to the entry macro.
 */
#include "effects/pseudoshading/pseudoshading.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::PseudoShading)
