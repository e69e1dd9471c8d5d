#pragma once

// The resident memory of this process, read from the kernel, and its high-water mark per phase of the run.
class ProcessMemory
{
public:
    // Resident bytes now.
    static double residentBytes();
    // The highest resident bytes since the last reset (or since the process started).
    static double peakBytes();
    // Starts a new phase for peakBytes(); false when the kernel does not offer it, and the peak then counts
    // from the start of the process.
    static bool resetPeak();
    // The high-water mark of another process of ours, read before it is reaped.
    static double peakBytesOf(long pid);
};
