/*
 * Hands qz::Diffusion to the QZ_PLUGIN macro and does nothing else.
 */
#include "effects/diffusion/diffusion.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::Diffusion)
