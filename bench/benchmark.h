// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef BENCHMARK_H
#define BENCHMARK_H

#include <QString>

// Measures the tester against the floor program and prints the figures as a Markdown table.
// Returns non-zero when a measurement could not be made, or in a full run when a goal was missed.
int runBenchmark(bool quick, const QString &tester, const QString &floor);

#endif // BENCHMARK_H
