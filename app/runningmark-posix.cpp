// SPDX-License-Identifier: GPL-3.0-or-later

#include "runningmark.h"

// Leaves the handle null, so the destructor has nothing to release.
RunningMark::RunningMark() = default;

RunningMark::~RunningMark() = default;
