/*
 * Hands qz::Smoothing to the frame's plug-in macro, at global scope.
 */
#include "effects/smoothing/smoothing.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::Smoothing)
