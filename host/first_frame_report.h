#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

// Start-up measurement: when ORVANE_FIRST_FRAME_REPORT names a file, writes to it the moment the
// first frame has been painted (CLOCK_MONOTONIC, the clock of the bench's steady_clock) and the
// processor time of the process until then, both in nanoseconds. What a program does after its
// first frame (quitting, tearing down) is not start-up, so the bench times up to this line.
inline void reportFirstFrame() {
    const char *path = std::getenv("ORVANE_FIRST_FRAME_REPORT");
    if (!path || !*path) return;
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    if (std::FILE *file = std::fopen(path, "w")) {
        std::fprintf(file, "%lld %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
                     (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
        std::fclose(file);
    }
}
