/*
 * Hands qz::ExpandRegion to the QZ_PLUGIN macro and does nothing else.
 */
#include "effects/expandregion/expandregion.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::ExpandRegion)
