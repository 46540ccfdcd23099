// The render action: the instance's input and output images, the values at
// the render's time and scale, one render of the whole input through the
// project's host, and the render window written from it.
#pragma once

#include "ofx/instance.h"
#include "ofx/properties.h"

namespace qz::ofx {

// Throws Failure; the caller turns it into the status and the message.
void render(const Suites& suites, OfxImageEffectHandle handle, Instance& instance, const Properties& inArgs);

}  // namespace qz::ofx
