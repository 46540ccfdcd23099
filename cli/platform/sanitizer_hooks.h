// Sanitizer settings for programs that read and write image files through the
// image library. Include in exactly one source file of such a program.
#pragma once

#include "cli/platform/sanitizers_on.h"

// A truncated PNG makes the image library's read callback build an error
// string and jump out through libpng (longjmp), past that string's destructor:
// one short message is lost per damaged file, inside the library. The
// library's frames carry no frame pointers, so the recorded stack ends in the
// standard library's string assignment; that is what is matched. A leaked
// object of ours is still reported, through its own allocation.
#if defined(QZ_ASAN)
extern "C" const char* __lsan_default_suppressions() { return "leak:basic_string*_M_assign\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

// The image library is not built for the race checker, so the hand-over
// between its own threads (even the one it starts and stops when told to use
// no workers) is invisible and reported as a race. qzfx itself is single
// threaded around every library call.
#if defined(QZ_TSAN)
extern "C" const char* __tsan_default_suppressions() {
  return "race:libOpenImageIO_Util.so\nrace:libOpenImageIO.so\n";
}
#endif
