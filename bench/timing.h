#pragma once

#include <functional>
#include <vector>

// Seconds the work took on the wall clock.
double secondsOf(const std::function<void()> &work);
// The middle of the values, which one slow run on a shared machine does not move.
double median(std::vector<double> values);
