// SPDX-License-Identifier: GPL-3.0-or-later

#include "samples.h"

#include <algorithm>
#include <cstdio>

// Both bounds count as within.
std::size_t Samples::countWithin(double low, double high) const
{
    return std::size_t(std::count_if(m_values.begin(), m_values.end(),
                                     [&](double value) { return value >= low && value <= high; }));
}

double Samples::median() const
{
    if (m_values.empty())
        return 0;
    // Sorts a copy, because dividedBy() pairs values by their position in m_values.
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // An even count has no middle value, so the two nearest are averaged: 1, 2, 3, 10 give 2.5.
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::min() const
{
    return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}

double Samples::max() const
{
    return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
}

// Divides run by run, dropping runs without a partner: 6, 9 by 2, 3, 4 gives 3, 3.
Samples Samples::dividedBy(const Samples &other) const
{
    Samples ratios;
    for (std::size_t run = 0; run < std::min(count(), other.count()); ++run)
        ratios.add(m_values[run] / other.m_values[run]);
    return ratios;
}

std::string Samples::summary(int decimals) const
{
    // Asked first, since the 0 that median() gives without values would read as a measurement.
    // Values 1, 2, 4 with one decimal give "2.0 (1.0–4.0)".
    if (m_values.empty())
        return "no runs";
    return fixed(median(), decimals) + " (" + fixed(min(), decimals) + "–" + fixed(max(), decimals) + ")";
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
