// SPDX-License-Identifier: GPL-3.0-or-later

#include "runningmark.h"

#include <windows.h>

RunningMark::RunningMark()
    // A second copy opens the same mutex: each holds it until it ends.
    : m_handle(CreateMutexW(nullptr, FALSE, PELKOR_RUNNING_MUTEX))
{
}

RunningMark::~RunningMark()
{
    if (m_handle)
        CloseHandle(m_handle);
}
