/*
 * Builds the blur effect as a plug-in through the shared entry macro.
 */
#include "effects/blur/blur.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::Blur)
