/*
 * Builds the colour replacement effect as a plug-in through the entry macro.
 */
#include "effects/colorchange/colorchange.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::ColorChange)
