// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SAMPLES_H
#define SAMPLES_H

#include <string>
#include <vector>

// The figures of several runs of one measurement, in the order they were taken.
class Samples
{
public:
    Samples() = default;
    explicit Samples(std::vector<double> values)
        : m_values(std::move(values))
    {
    }

    void add(double value) { m_values.push_back(value); }
    bool isEmpty() const { return m_values.empty(); }
    std::size_t count() const { return m_values.size(); }
    std::size_t countWithin(double low, double high) const;
    const std::vector<double> &values() const { return m_values; }

    double median() const;
    double min() const;
    double max() const;

    // Each run's figure divided by the same run's figure of the other: taken pairwise, so that
    // a slow moment of a shared machine weighs on both sides of one ratio.
    Samples dividedBy(const Samples &other) const;

    // "12.3 (11.0–15.2)": the median, then the smallest and largest.
    std::string summary(int decimals) const;

private:
    std::vector<double> m_values;
};

std::string fixed(double value, int decimals);

#endif // SAMPLES_H
