#pragma once
// Runs a piece of work in a child process and measures what it cost: the wall
// time and the child's peak resident memory. For tests that bound what an
// input may cost a reader.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

struct ChildCost {
    bool succeeded = false;  // the work answered true and the child ended normally
    double seconds = 0.0;
    double peakMegabytes = 0.0;   // the child's peak resident memory
    double startMegabytes = 0.0;  // what the child started with: the parent's resident memory
};

// This process's resident memory now, in megabytes (2^20 bytes).
inline double residentMegabytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0.0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

inline ChildCost runInChild(const std::function<bool()>& work)
{
    ChildCost cost;
    cost.startMegabytes = residentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return cost;
    if (pid == 0) {
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);  // no exit handlers: the parent's state is not the child's to tear down
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    cost.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}
