/*
 * Hands the bilateral noise filter, itself defined in headers, to the entry macro.
 */
#include "effects/noisecut/noisecut.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::NoiseCut)
