// What the portable code needs of Windows: the WinMain types and MessageBoxA.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
