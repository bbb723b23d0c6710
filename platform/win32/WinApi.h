// <windows.h> as the platform layer includes it: lean, without the min/max macros, and without
// the DeleteFile macro, which would rename our own DeleteFile.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#undef DeleteFile
