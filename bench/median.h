#pragma once
// The median of a benchmark's runs, so a stray flush of the machine does not
// decide the figure it prints.

#include <algorithm>
#include <vector>

namespace lumvik::bench {

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace lumvik::bench
