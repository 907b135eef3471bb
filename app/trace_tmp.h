/*
 * Prints a labelled stderr line with monotonic time and the calling thread's CPU time, in
 * milliseconds.
 */
#pragma once
#include <cstdio>
#include <ctime>
inline void traceMark(const char* what) {
    timespec ts, cpu;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "TRACE %.3f %.3f %s\n", ts.tv_sec * 1e3 + ts.tv_nsec / 1e6, cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, what);
}
