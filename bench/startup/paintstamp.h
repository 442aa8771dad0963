// The time stamp a start-up benchmark's child prints when its window was first painted.
#pragma once

#include <cstdio>
#include <ctime>

// Nanoseconds on the monotonic clock, the one the benchmark starts its children by.
inline long long MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Prints "painted <ns>" for the benchmark to read.
inline void PrintPaintedStamp()
{
    std::printf("painted %lld\n", MonotonicNs());
    std::fflush(stdout);
}
