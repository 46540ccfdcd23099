/*
 * Hands the type qz::Keying to QZ_PLUGIN; its header does the work.
 */
#include "effects/keying/keying.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::Keying)
