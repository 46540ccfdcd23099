// Leak-checker settings for programs that read damaged image files. Include in
// exactly one source file of such a program.
//
// A truncated PNG makes the image library's read callback build an error
// string and jump out through libpng (longjmp), past that string's destructor:
// one short message is lost per damaged file, inside the library. The
// library's frames carry no frame pointers, so the recorded stack ends in the
// standard library's string assignment; that is what is matched. A leaked
// object of ours is still reported, through its own allocation.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:basic_string*_M_assign\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
