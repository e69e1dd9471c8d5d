/*
 * Times a callable with nanosecond readings and picks a middle value.
 */
#include "timing.h"

#include <QElapsedTimer>

#include <algorithm>

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value; 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}
