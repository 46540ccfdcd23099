/*
 * Hands the type qz::Gradation to QZ_PLUGIN and holds no logic itself.
 */
#include "effects/gradation/gradation.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::Gradation)
