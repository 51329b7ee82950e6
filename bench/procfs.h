// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PROCFS_H
#define PROCFS_H

// What /proc tells of a running process; each figure is -1 once the process is gone.

// Resident memory now, and its highest since the process started or since resetPeakResident().
long residentKiB(long long pid);
long peakResidentKiB(long long pid);
// Makes the kernel count the peak afresh from the memory resident now.
bool resetPeakResident(long long pid);

// CPU time used, user and system, in clock ticks.
long cpuTicks(long long pid);

#endif // PROCFS_H
