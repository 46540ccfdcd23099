/*
 * Hands the whole-pixel shift effect, defined in its header, to the entry macro.
 */
#include "effects/scroll/scroll.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::Scroll)
