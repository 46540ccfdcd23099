/*
 * Passes the effect class qz::BandingReducer to the QZ_PLUGIN macro, at global scope.
 */
#include "effects/bandingreducer/bandingreducer.h"
#include "frame/entry.h"

QZ_PLUGIN(qz::BandingReducer)
