// The Windows system header, as every part of the project that calls the
// system includes it: without the rarely used parts, and without the min and
// max macros that would stand in for std::min and std::max.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
