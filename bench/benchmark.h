#ifndef BENCHMARK_H
#define BENCHMARK_H

#include <string>

// Measures the tester against the floor program and prints the figures as a Markdown table.
// Returns non-zero when a measurement could not be made, or in a full run when a goal was missed.
int runBenchmark(bool quick, const std::string &tester, const std::string &floor);

#endif // BENCHMARK_H
