// SPDX-License-Identifier: GPL-3.0-or-later

#include "wine.h"

#include <windows.h>

// Looks in the ntdll already loaded, taking no reference to release.
bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
