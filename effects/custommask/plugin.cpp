/*
 * Builds the silhouette mask effect as a plug-in through the entry macro.
 */
#include "effects/custommask/custommask.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::CustomMask)
