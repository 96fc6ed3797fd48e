// The Windows API, included the one way the project includes it: without the
// min/max macros and without the rarely used parts. Include it only under
// #ifdef _WIN32.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
