// The Windows API for the platform layer's own .cpp files, without the macros that would rename
// the platform functions (files::DeleteFile and codepage::CharToOem would otherwise become
// DeleteFileA and CharToOemA).
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DeleteFile
#undef CharToOem
#undef OemToChar
#endif
