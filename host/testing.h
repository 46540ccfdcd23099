// The switches only tests throw, all in one place: a program never includes
// this header. Each is defined in the room whose behaviour it changes, and
// changes the whole process until switched back.
#pragma once

namespace qz::host::testing {

// check/: every instance made from now on has checks attached (check/checks.h):
// its calls counted (records kept once asked), faults plannable, and with
// `boundaryChecks` its records guarded and unused fields poisoned. Off: new
// instances are as in a program, watched by nothing.
void checkEveryNewInstance(bool on, bool boundaryChecks = true);

// blur/: every blur the general way, even where whole numbers would do (a box
// of a whole radius over 8-bit pixels), or back to the fastest way.
void useGeneralBlurOnly(bool general);
// blur/: every blur over the whole image, even where no visible pixel is
// within its reach, or back to blurring only the part it can change.
void blurEveryPixel(bool every);
// blur/: the baseline build of the blur's loops whatever the processor, or
// back to the fastest.
void useBaselineKernels(bool baseline);

}  // namespace qz::host::testing
